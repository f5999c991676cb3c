// The looks of the card frame, the titled button, the segmented picker and Qt's own checkboxes,
// scroll bars and fields inside the window, and the keyboard focus of every button below a
// widget that carries it (from Tab only, never from a click), in one style sheet
// keyed on the dynamic property `primary`, which tests read back. Each kit widget applies the
// sheet to itself, so it looks the same wherever it is placed. Main thread only.
#pragma once

#include <QColor>
#include <QString>

class QPainter;
class QRect;
class QWidget;

namespace kovix::view {

// The one style sheet of the kit widgets.
const QString& kitStyleSheet();

// Symbol and title colour of a titled button: `accent` when primary, else white at 85 %.
QColor actionForeground(bool primary);

// Gives a combo box or text field the kit's field look (property `field`) at `height` points.
void setFieldLook(QWidget& field, int height);

// Sets the `primary` property and restyles the widget when the value changes.
void setPrimaryLook(QWidget& widget, bool primary);

// The style's keyboard focus frame, the one Qt's own buttons show, painted by a button that paints
// itself: drawn inside `rect` while the button holds the focus it took from the keyboard.
void paintFocusFrame(QPainter& painter, const QWidget& button, const QRect& rect);

} // namespace kovix::view
