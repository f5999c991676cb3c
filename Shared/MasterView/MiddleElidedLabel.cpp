/*
 * Keeps the whole text in fullText_ and shows either it or a middle-elided copy that fits the
 * current content width. This is recomputed whenever the text or the size changes.
 */
#include "MiddleElidedLabel.h"

#include <QFontMetrics>

namespace kovix::view {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
    // The height stays that of one line; only the width may shrink or grow.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MiddleElidedLabel::setFullText(const QString& text) {
    // An unchanged text skips the relayout and the re-elide.
    if (text == fullText_) return;
    fullText_ = text;
    // sizeHint() is measured from fullText_, so the layout must ask for it again.
    updateGeometry();
    elide();
}

QSize MiddleElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(fullText_) + margins.left() + margins.right(),
            QLabel::sizeHint().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    // The minimum width is the ellipsis alone, so a narrow row can shrink the label to "…".
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")),
            QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide() {
    // The same measure as sizeHint(): elidedText() rounds differently and would shorten a text
    // that was given exactly its own width.
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    setText(metrics.horizontalAdvance(fullText_) <= width
                ? fullText_
                : metrics.elidedText(fullText_, Qt::ElideMiddle, width));
}

} // namespace kovix::view
