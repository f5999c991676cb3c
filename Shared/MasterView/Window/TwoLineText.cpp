/*
 * Paints text wrapped to at most two lines, with the second line carrying the rest elided at its
 * end. shownLines does the wrapping for both the height calculation and painting, so the reported
 * height matches what is drawn. A new text triggers a geometry update and a repaint.
 */
#include "TwoLineText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace kovix::view {
namespace {

constexpr int kMaximumLines = 2;

} // namespace

TwoLineText::TwoLineText(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TwoLineText::setText(const QString& text) {
    // Identical text returns early, so no relayout or repaint follows.
    if (text == text_) return;
    text_ = text;
    // A new text can change the height for the current width, so the layout must ask again.
    updateGeometry();
    update();
}

QStringList TwoLineText::shownLines(int width) const {
    QStringList lines;
    // Empty text or a width of 0 or less yields no lines; heightForWidth still reserves one.
    if (text_.isEmpty() || width <= 0) return lines;
    QTextLayout layout(text_, font());
    QTextOption option;
    // Breaks inside a word when no space fits, so a long path without spaces still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // Once one line is collected (kMaximumLines - 1), the second takes all remaining text. For
        // example, a text that wraps into three lines shows its first line, then the second and
        // third joined with spaces collapsed and elided at the right.
        if (lines.size() == kMaximumLines - 1) {
            // The last shown line carries everything that is left, shortened at its end.
            const QString rest = text_.mid(line.textStart()).simplified();
            lines << fontMetrics().elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int TwoLineText::heightForWidth(int width) const {
    // At least one line, so an empty status still keeps its row height.
    const qsizetype lines = std::max<qsizetype>(1, shownLines(width).size());
    return static_cast<int>(lines) * fontMetrics().lineSpacing();
}

QSize TwoLineText::sizeHint() const {
    // The hint's width is the text on a single line; its height is for the widget's current width.
    return {fontMetrics().horizontalAdvance(text_), heightForWidth(width())};
}

QSize TwoLineText::minimumSizeHint() const {
    // A minimum of one ellipsis wide and one line high.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), fontMetrics().lineSpacing()};
}

void TwoLineText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QStringList lines = shownLines(width());
    const int lineHeight = fontMetrics().lineSpacing();
    // Vertically centred in the row, like a label.
    int y = (height() - static_cast<int>(lines.size()) * lineHeight) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace kovix::view
