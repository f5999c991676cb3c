#include "CardFrame.h"

#include "KitStyle.h"
#include "Look.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kovix::view {

CardFrame::CardFrame(const QString& heading, QWidget* parent)
    : QFrame(parent), heading_(new QLabel(heading)), layout_(new QVBoxLayout(this)) {
    setStyleSheet(kitStyleSheet());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    heading_->setObjectName(QStringLiteral("cardHeading"));
    heading_->setTextFormat(Qt::PlainText);
    QFont font = fontOfSize(QStringLiteral("DejaVu Sans"), 10);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    heading_->setFont(font);
    // 18 points from the card's edge: the style sheet's 1-point outline already insets the
    // contents by one.
    layout_->setContentsMargins(17, 17, 17, 17);
    layout_->setSpacing(12);
    layout_->addWidget(heading_);
    // Content stays at the top when a neighbouring card makes this one taller.
    layout_->addStretch(1);
}

QString CardFrame::heading() const {
    return heading_->text();
}

void CardFrame::setHeading(const QString& heading) {
    if (heading_->text() != heading) heading_->setText(heading);
}

void CardFrame::setContent(QWidget* content) {
    layout_->insertWidget(1, content);
}

} // namespace kovix::view
