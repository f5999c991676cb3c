#include "ActionButton.h"

#include "KitStyle.h"
#include "SymbolIcon.h"
#include "Tooltips.h"

#include <QFontMetrics>

namespace kovix::view {
namespace {

constexpr int kSymbolSize = 14;
constexpr int kNarrowestStretch = 85;
// Space the title may take: the frame less the padding, the symbol and the gap after it.
constexpr int kTitleRoom = ActionButton::kWidth - 2 * 6 - 2 - kSymbolSize - 6;

} // namespace

ActionButton::ActionButton(const QString& title, const QString& symbol, bool primary,
                           QWidget* parent)
    : QPushButton(parent), title_(title), symbol_(symbol), primary_(primary) {
    setFixedSize(kWidth, kHeight);
    setIconSize({kSymbolSize, kSymbolSize});
    setProperty("primary", primary_);
    setStyleSheet(kitStyleSheet());
    showTitle();
    showSymbol();
    showHelp();
}

void ActionButton::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    showTitle();
    showHelp();
}

void ActionButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    showSymbol();
}

void ActionButton::setPrimary(bool primary) {
    if (primary == primary_) return;
    primary_ = primary;
    setPrimaryLook(*this, primary_);
    showSymbol();
}

void ActionButton::setOwnHelp(const QString& help) {
    if (help == ownHelp_) return;
    ownHelp_ = help;
    showHelp();
}

void ActionButton::setStemMode(bool stemMode) {
    if (stemMode == stemMode_) return;
    stemMode_ = stemMode;
    showHelp();
}

void ActionButton::showTitle() {
    // The style sheet sets the font, so measure with the polished one.
    ensurePolished();
    // The frame never widens: a title too long for it is set narrower, down to 85 % of its
    // width, before anything of it is cut.
    QFont titleFont = font();
    titleFont.setStretch(QFont::Unstretched);
    while (titleFont.stretch() > kNarrowestStretch &&
           QFontMetrics(titleFont).horizontalAdvance(title_) > kTitleRoom)
        titleFont.setStretch(titleFont.stretch() - 1);
    if (titleFont != font()) setFont(titleFont);
    setText(QFontMetrics(titleFont).elidedText(title_, Qt::ElideRight, kTitleRoom));
    setAccessibleName(title_);
}

void ActionButton::showSymbol() {
    setIcon(symbolIcon(symbol_, actionForeground(primary_)));
}

void ActionButton::showHelp() {
    setToolTip(ownHelp_.isEmpty() ? buttonHelp(title_, stemMode_) : ownHelp_);
}

} // namespace kovix::view
