/*
 * Builds the alert dialog once, with a panel-coloured background, a "Hinweis" heading, a
 * plain-text message at a fixed wrapping width and a single default OK that accepts. setMessage
 * swaps the text, and the fixed-size layout then resizes the dialog to fit.
 */
#include "AlertBox.h"

#include "ActionButton.h"
#include "Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovix::view {

AlertBox::AlertBox(QWidget* parent) : QDialog(parent), message_(new QLabel), ok_(nullptr) {
    setWindowTitle(QStringLiteral("Hinweis"));
    QPalette colours = palette();
    // Both the active and the inactive group get the panel colour, so the background stays the
    // same when the dialog loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::Window, panel());
    setPalette(colours);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Hinweis"));
    heading->setObjectName(QStringLiteral("alertHeading"));
    QFont headingFont = fontOfSize(QStringLiteral("DejaVu Sans"), 15);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    column->addWidget(heading);

    message_->setObjectName(QStringLiteral("alertMessage"));
    // Plain text, so markup characters in a message are shown as typed.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    // A fixed width makes long messages wrap at kMessageWidth instead of widening the dialog.
    message_->setFixedWidth(kMessageWidth);
    message_->setFont(fontOfSize(QStringLiteral("DejaVu Sans"), 13));
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(message_);

    auto* ok = new ActionButton(QStringLiteral("OK"), QString(), true);
    ok->setObjectName(QStringLiteral("alertOK"));
    // Being the default button, OK also answers the Enter key.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok_ = ok;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    column->addSpacing(4);
    column->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized, so each new message grows or
    // shrinks it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

QString AlertBox::message() const {
    return message_->text();
}

void AlertBox::setMessage(const QString& message) {
    message_->setText(message);
}

} // namespace kovix::view
