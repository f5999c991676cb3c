// Small pieces the cards share: caption texts, rows without margins, setters that change only
// what differs (a card refreshes on every published change) and the number texts of the cards.
// Main thread only.
#pragma once

#include "Look.h"

#include <QColor>
#include <QString>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace kovix::view {

// A caption line (10 points) in `colour`, wrapping onto as many lines as it needs.
QLabel* captionText(const QString& text, const QString& objectName,
                    const QColor& colour = secondaryText());
// The smaller caption (9 points) of footnotes, step lines and messages.
QLabel* smallCaptionText(const QString& text, const QString& objectName,
                         const QColor& colour = secondaryText());
// A plain label fixed to `width` points, text at the left.
QLabel* fixedLabel(const QString& text, int width, int pointSize = 12);

// A thin horizontal rule between blocks of a card.
QFrame* divider();

// Layouts without margins on a new or given widget.
QHBoxLayout* rowLayout(QWidget* owner, int spacing);
QVBoxLayout* columnLayout(QWidget* owner, int spacing);

void setVisibleIfDifferent(QWidget* widget, bool visible);
void setEnabledIfDifferent(QWidget* widget, bool enabled);
void setTextIfDifferent(QLabel* label, const QString& text);
void setToolTipIfDifferent(QWidget* widget, const QString& text);
void setColourIfDifferent(QLabel* label, const QColor& colour);

// The whole-number part (towards zero) and " %": 65.7 reads "65 %".
QString wholePercent(double value);
// "Mitte" below 0.01 in magnitude, else "L"/"R" and the magnitude times 100 without decimals.
QString panCaption(double pan);

} // namespace kovix::view
