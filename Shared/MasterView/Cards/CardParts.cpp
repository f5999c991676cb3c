/*
 * Builds the small labels, rules and margin-free layouts the master cards share, and holds the
 * compare-then-set helpers that their refresh() methods call on every model change. Both caption
 * sizes come from one wrapped-label builder. That builder stores the colour it applies in the
 * label's "textColour" property, and setColourIfDifferent later reads that property back to skip a
 * repeated write. The two formatters turn model numbers into readout text.
 */
#include "CardParts.h"

#include "ReadoutText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace kovix::view {
namespace {

// The text is plain, so any markup in a caption shows literally. The colour is stored as a
// property as well as applied, so that setColourIfDifferent has a value to compare against.
QLabel* wrappedText(const QString& text, const QString& objectName, int pointSize,
                    const QColor& colour) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(fontOfSize(QStringLiteral("DejaVu Sans"), pointSize));
    label->setProperty("textColour", colour);
    setTextColour(*label, colour);
    return label;
}

} // namespace

QLabel* captionText(const QString& text, const QString& objectName, const QColor& colour) {
    return wrappedText(text, objectName, 10, colour);
}

QLabel* smallCaptionText(const QString& text, const QString& objectName, const QColor& colour) {
    return wrappedText(text, objectName, 9, colour);
}

QLabel* fixedLabel(const QString& text, int width, int pointSize) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(fontOfSize(QStringLiteral("DejaVu Sans"), pointSize));
    label->setFixedWidth(width);
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 30);"));
    return line;
}

QHBoxLayout* rowLayout(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* columnLayout(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void setVisibleIfDifferent(QWidget* widget, bool visible) {
    // When isHidden() equals the wanted visibility, the widget is currently the opposite of what
    // is asked, so only then does setVisible run.
    if (widget->isHidden() == visible) widget->setVisible(visible);
}

void setEnabledIfDifferent(QWidget* widget, bool enabled) {
    // WA_ForceDisabled is set once the widget itself was disabled with setEnabled(false). If it
    // matches the wanted state, a change is due.
    if (widget->testAttribute(Qt::WA_ForceDisabled) == enabled) widget->setEnabled(enabled);
}

void setTextIfDifferent(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

void setToolTipIfDifferent(QWidget* widget, const QString& text) {
    if (widget->toolTip() != text) widget->setToolTip(text);
}

void setColourIfDifferent(QLabel* label, const QColor& colour) {
    if (label->property("textColour").value<QColor>() == colour) return;
    label->setProperty("textColour", colour);
    setTextColour(*label, colour);
}

QString wholePercent(double value) {
    // std::trunc cuts towards zero on both sides: -3.9 reads "-3 %".
    return QString::number(static_cast<long long>(std::trunc(value))) + QStringLiteral(" %");
}

QString panCaption(double pan) {
    // Values within 0.01 of zero on either side read "Mitte". A pan of -0.25 gives "L " followed
    // by 25, written by fixedDecimals with no decimals.
    if (std::abs(pan) < 0.01) return QStringLiteral("Mitte");
    return (pan < 0 ? QStringLiteral("L ") : QStringLiteral("R ")) +
           fixedDecimals(std::abs(pan) * 100, 0);
}

} // namespace kovix::view
