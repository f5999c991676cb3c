// A text field for one number, in the user's locale ("-0,1" under German), bound two-way to a
// double.
//
// Rules:
// - It commits on Return and when it loses focus, and only when the text was changed from the
//   shown value. The text is parsed with QLocale() after a typographic minus "−" becomes "-".
//   A text that does not parse is replaced by the bound value; anything that parses, "nan" and
//   "inf" included, goes to the binding, which clamps or refuses it. After a commit the field
//   shows the bound value again, so a refused or clamped value snaps back.
// - refresh() shows the bound value with a fixed number of fraction digits, but leaves the text
//   alone while the field has focus, so a model change never overwrites what is being typed. It
//   never writes the binding.
// - Its title is hidden; it is the accessible name.
// Main thread only; the binding's getter and setter run there.
#pragma once

#include <QLineEdit>

#include <functional>

namespace kovix::view {

class NumberField final : public QLineEdit {
    Q_OBJECT

public:
    struct Binding {
        std::function<double()> get;
        std::function<void(double)> set;
    };

    NumberField(const QString& title, int fractionDigits, Binding value, QWidget* parent = nullptr);

    void refresh();

private:
    QString formatted() const;
    void commit();

    int fractionDigits_;
    Binding value_;
};

} // namespace kovix::view
