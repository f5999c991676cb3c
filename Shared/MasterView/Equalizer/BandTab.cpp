/*
 * Paints one equalizer band tab as a custom button: a rounded frame that takes the band's colour
 * when current, a dot in that colour and the title. setLook() stores whether the tab is current
 * and whether its band is on, and repaints only when either flag changes. paintEvent() draws from
 * those two flags and from isEnabled().
 */
#include "BandTab.h"

#include "BandColors.h"
#include "KitStyle.h"
#include "Look.h"
#include "Tooltips.h"

#include <QPainter>
#include <QPainterPath>

namespace kovix::view::eq {

BandTab::BandTab(int index, QWidget* parent) : QAbstractButton(parent), index_(index) {
    // Indices start at 0 but the name, text and tooltip count from 1, so index 0 reads "Band 1".
    setObjectName(QStringLiteral("bandTab%1").arg(index + 1));
    setFixedSize(106, 28);
    setText(QStringLiteral("Band ") + QString::number(index + 1));
    setToolTip(tooltip::eq::kTabHead + QString::number(index + 1) +
               QString::fromUtf8(tooltip::eq::kTabTail));
    QFont font = fontOfSize(QStringLiteral("DejaVu Sans"), 11);
    font.setWeight(QFont::Medium);
    setFont(font);
}

void BandTab::setLook(bool current, bool bandEnabled) {
    if (current == current_ && bandEnabled == bandEnabled_) return;
    current_ = current;
    bandEnabled_ = bandEnabled;
    update();
}

void BandTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A switched-off band and a disabled tab (a job runs) both fade.
    painter.setOpacity(bandEnabled_ && isEnabled() ? 1.0 : 0.45);
    const QColor colour = bandColor(index_);
    QColor fill = current_ ? colour : QColor(Qt::white);
    fill.setAlphaF(current_ ? 0.18f : 0.04f);
    QColor outline = current_ ? colour : QColor(Qt::white);
    outline.setAlphaF(current_ ? 0.6f : 0.1f);
    // Inset by half a pixel so the 1 px stroke falls on whole pixels.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 6, 6);
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(outline, 1));

    // Dot and title centred as one row, 6 apart.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // The row is a 7 px dot, a 6 px gap and the text. With text 40 px wide in the 106 px tab, left
    // is (106 - 53) / 2 = 26.5.
    const double left = (width() - (7 + 6 + textWidth)) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(left + 3.5, height() / 2.0), 3.5, 3.5);
    painter.setPen(isEnabled() ? primaryText() : tertiaryText());
    // The text starts at left + 13, after the dot and gap; the box is 2 px wider than the text.
    painter.drawText(QRectF(left + 13, 0, textWidth + 2, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
    // The focus frame is drawn last, inset 2 px, so it sits over the fill and the outline.
    paintFocusFrame(painter, *this, rect().adjusted(2, 2, -2, -2));
}

} // namespace kovix::view::eq
