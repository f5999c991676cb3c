/*
 * Shows the binding's value through formatted() and writes a parsed number back in commit().
 */
#include "NumberField.h"

#include <QLocale>

namespace kovix::view {

NumberField::NumberField(const QString& title, int fractionDigits, Binding value, QWidget* parent)
    : QLineEdit(parent), fractionDigits_(fractionDigits), value_(std::move(value)) {
    setAccessibleName(title);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Return and the loss of focus both end an edit here.
    connect(this, &QLineEdit::editingFinished, this, &NumberField::commit);
    setText(formatted());
}

QString NumberField::formatted() const {
    // With 2 fraction digits, -0.1 shows as "-0,10" under a German locale.
    return QLocale().toString(value_.get(), 'f', fractionDigits_);
}

void NumberField::refresh() {
    if (hasFocus()) return;
    const QString shown = formatted();
    if (text() != shown) setText(shown);
}

void NumberField::commit() {
    QString typed = text().trimmed();
    typed.replace(QChar(0x2212), QLatin1Char('-'));
    bool parsed = false;
    const double number = QLocale().toDouble(typed, &parsed);
    if (parsed && text() != formatted()) value_.set(number);
    const QString shown = formatted();
    // formatted() reads the binding again, so a clamped or refused value replaces the typed text.
    if (text() != shown) setText(shown);
}

} // namespace kovix::view
