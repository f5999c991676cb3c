/*
 * Draws a QAbstractButton by hand: a rounded frame whose fill and edge take the accent tint while
 * active_ is set, dimmed when disabled. An optional symbol sits before the title, and the pair is
 * centred. A title that is too long is shrunk and then elided. setTitle and setActive change state
 * only when the value differs, and setActive repaints.
 */
#include "FramedButton.h"

#include "EQLook.h"
#include "KitStyle.h"
#include "SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace kovix::view::eq {

FramedButton::FramedButton(const QString& title, const QString& symbol, const QString& help,
                           QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    setToolTip(help);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = fontOfSize(QStringLiteral("DejaVu Sans"), 11);
    font.setWeight(QFont::Medium);
    setFont(font);
}

void FramedButton::setTitle(const QString& title) {
    if (title != text()) setText(title);
}

void FramedButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    update();
}

// Text width plus padding: 16 without a symbol, 35 with one (14 icon, 5 gap, 16). An 80-pixel
// title gives 96, or 115 with a symbol.
QSize FramedButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + (symbol_.isEmpty() ? 16 : 35), 30};
}

// A width of 0 lets the grid squeeze the button; paintEvent shrinks and elides the title to fit.
QSize FramedButton::minimumSizeHint() const {
    return {0, 30};
}

void FramedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);
    QPainterPath shape;
    // The half-pixel inset keeps the 1-pixel stroke inside the widget instead of half of it being
    // clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, active_ ? withOpacity(accent(), 0.22) : withOpacity(Qt::white, 0.065));
    painter.strokePath(
        shape, QPen(active_ ? withOpacity(accent(), 0.35) : withOpacity(Qt::white, 0.1), 1));
    const QColor foreground = active_ ? accent() : withOpacity(Qt::white, 0.85);

    // Shrink the title to 85 % before eliding it.
    QFont font = this->font();
    const int iconWidth = symbol_.isEmpty() ? 0 : 14 + 5;
    // 8 pixels of margin and the icon with its gap are taken out of the width before the title is
    // fitted.
    const int room = width() - 8 - iconWidth;
    int textWidth = QFontMetrics(font).horizontalAdvance(text());
    if (textWidth > room) {
        // Shrinks only as far as needed, but never below 85 %. At 11 pt with room 60: a width of
        // 66 gives max(9.35, 10) = 10 pt and fits; a width of 100 gives max(9.35, 6.6) = 9.35 pt
        // and is then elided.
        font.setPointSizeF(std::max(font.pointSizeF() * 0.85,
                                    font.pointSizeF() * room / double(std::max(1, textWidth))));
        textWidth = QFontMetrics(font).horizontalAdvance(text());
    }
    const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, room);
    textWidth = std::min(textWidth, room);
    // Centres the icon and the title together, using the clipped text width.
    const double left = (width() - iconWidth - textWidth) / 2.0;
    if (!symbol_.isEmpty())
        symbolIcon(symbol_, foreground)
            .paint(&painter, QRect(int(left), (height() - 14) / 2, 14, 14));
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(left + iconWidth, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, shown);
    // The focus frame is drawn 2 pixels inside the edge.
    paintFocusFrame(painter, *this, rect().adjusted(2, 2, -2, -2));
}

} // namespace kovix::view::eq
