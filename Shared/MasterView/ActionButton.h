// The program's one titled button: a symbol before the title, 11-point medium type, exactly 156 ×
// 30 whatever the title (a longer title is shortened with "…", never widening the button), and the
// primary or ordinary look of the kit's style sheet (dynamic property `primary`). Its tooltip is
// the help text its call site attaches, else buttonHelp() of its title. Setters change only what
// differs, so a view may call them on every refresh. Main thread only.
#pragma once

#include <QPushButton>

namespace kovix::view {

class ActionButton final : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 156;
    static constexpr int kHeight = 30;

    ActionButton(const QString& title, const QString& symbol, bool primary = false,
                 QWidget* parent = nullptr);

    const QString& title() const noexcept { return title_; }
    void setTitle(const QString& title);
    const QString& symbol() const noexcept { return symbol_; }
    void setSymbol(const QString& symbol);
    bool isPrimary() const noexcept { return primary_; }
    void setPrimary(bool primary);

    // A help text of the call site's own, shown in place of the title's.
    void setOwnHelp(const QString& help);
    // Stem mode changes the texts of "Original" and "Master".
    void setStemMode(bool stemMode);

private:
    void showTitle();
    void showSymbol();
    void showHelp();

    QString title_;
    QString symbol_;
    QString ownHelp_;
    bool primary_;
    bool stemMode_ = false;
};

} // namespace kovix::view
