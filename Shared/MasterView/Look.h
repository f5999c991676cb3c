// The one look of every KOVIXMaster view: the program's colours, the text styles of the readouts,
// and the dark Fusion look that installDarkLook() sets up for the whole application. Colours are
// created once on first use and never change. Main thread only, like every widget.
#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace kovix::view {

// sRGB (0.30, 0.81, 0.73): headings, primary buttons, symbols, the highlight, active meters.
const QColor& accent();
// sRGB (0.105, 0.13, 0.17): the fill of every card and of the equalizer panel.
const QColor& panel();

// The window's background, sRGB (0.065, 0.08, 0.105).
const QColor& windowBackground();

// Text in white at three strengths: normal (92 %), secondary (55 %, dimmed readouts) and
// tertiary (30 %, disabled text and placeholders).
const QColor& primaryText();
const QColor& secondaryText();
const QColor& tertiaryText();

// Warnings and errors (mono check, a failing audio connection).
const QColor& warningOrange();
// Idle states (no audio yet, paused).
const QColor& idleGray();

// Text of `size` points in `family`, where a point is one logical pixel, the unit of every
// frame size in the views.
QFont fontOfSize(const QString& family, int size);
// The small text style of the readouts (10 points) on a label. DejaVu Sans has digits of equal
// width, so changing numbers do not shift the text around them.
void setCaptionStyle(QLabel& label);
// The playback clock: 12 points, fixed width.
QFont clockFont();

// Draws the widget's text in `colour` (enabled states; disabled text stays tertiary).
void setTextColour(QWidget& widget, const QColor& colour);

// Fusion with a full dark palette and DejaVu Sans as the application font. Call once, right
// after the QApplication exists, before any view is made.
void installDarkLook();

} // namespace kovix::view
