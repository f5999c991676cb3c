/*
 * Paints an antialiased filled circle over its fixed 6 x 6 rectangle; setColour() repaints only
 * when the colour actually changes.
 */
#include "StatusDot.h"

#include <QPainter>

namespace kovix::view {

StatusDot::StatusDot(QWidget* parent) : QWidget(parent) {
    setFixedSize(6, 6);
}

void StatusDot::setColour(const QColor& colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // No pen, so no outline is drawn around the fill.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(rect());
}

} // namespace kovix::view
