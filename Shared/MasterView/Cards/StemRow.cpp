/*
 * Builds one row of the stem console and keeps it in step with the model. The row holds its own
 * copy of the stem in stem_. The sliders and the number field read that copy through their getter
 * lambdas, and every control writes through edit(). edit() hands a change to the model's
 * updateStem by the stem's id and then re-reads the stored stem. show() copies a stem into stem_
 * and pushes it into each control, setting text, style sheets and properties only when they
 * differ, so repeated calls during a drag leave the widgets alone.
 */
#include "StemRow.h"

#include "CardParts.h"
#include "MasterModel.h"
#include "NumberField.h"
#include "SmoothSlider.h"
#include "SymbolIcon.h"
#include "Tooltips.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kovix::view {
namespace {

// Fixed width of the select button; showName() derives the room for the elided name from it, so
// the two must change together.
constexpr int kSelectWidth = 160;
constexpr int kSymbolSize = 14;

// Formats a colour as a style-sheet rgba() with the given opacity in place of the colour's own
// alpha; white at 0.05 gives "rgba(255, 255, 255, 0.05)".
QString fill(const QColor& colour, double opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(opacity);
}

// Style sheet for the flat buttons: left-aligned text with 6 px padding on each side, which
// showName() subtracts when it works out the room for the name.
QString plainButtonStyle(const QString& background, int radius, const QString& foreground) {
    return QStringLiteral(
               "QPushButton { background-color: %1; border: none; border-radius: %2px;"
               " color: %3; padding: 0px 6px; text-align: left; }")
        .arg(background)
        .arg(radius)
        .arg(foreground);
}

// Flat push button of the given width and 30 px height; the caller adds icon, font and style, and
// an empty help leaves the tooltip empty until showName() fills it for the select button.
QPushButton* plainButton(int width, const QString& objectName, const QString& help) {
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setFixedSize(width, 30);
    button->setFlat(true);
    button->setToolTip(help);
    return button;
}

} // namespace

StemRow::StemRow(workflow::MasterModel& model, const models::StemTrack& stem, QWidget* parent)
    : QWidget(parent), model_(model), stem_(stem) {
    setObjectName(QStringLiteral("stemRow"));
    QHBoxLayout* row = rowLayout(this, 10);
    setContentsMargins(0, 3, 0, 3);

    select_ = plainButton(kSelectWidth, QStringLiteral("selectStem"), QString());
    QFont nameFont = fontOfSize(QStringLiteral("DejaVu Sans"), 11);
    nameFont.setWeight(QFont::Medium);
    select_->setFont(nameFont);
    select_->setIconSize({kSymbolSize, kSymbolSize});
    select_->setIcon(symbolIcon(QStringLiteral("waveform"), primaryText()));
    // Selecting only passes the stem's id to the model; the highlight changes when show() is next
    // called with the new selected flag.
    connect(select_, &QPushButton::clicked, this, [this] { model_.setSelectedStemID(stem_.id); });
    row->addWidget(select_);

    auto* levelGroup = new QWidget;
    QHBoxLayout* level = rowLayout(levelGroup, 6);
    // The level slider spans -60 ... 12 in steps of 0.1; its getter reads stem_, so the refresh()
    // in show() moves it to the stored value.
    level_ = new SmoothSlider(
        {[this] { return stem_.level; },
         [this](double value) { edit([value](models::StemTrack& s) { s.level = value; }); }},
        -60, 12, 0.1, QString::fromUtf8(tooltip::stems::kStemLevel));
    level_->setObjectName(QStringLiteral("levelSlider"));
    level_->setTitle(QStringLiteral("Lautstärke"));
    level->addWidget(level_, 1);
    // The field shows one fraction digit and reads through the same getter as the slider, so both
    // display the same stored level.
    levelField_ = new NumberField(QStringLiteral("Lautstärke"), 1,
                                  {[this] { return stem_.level; },
                                   [this](double value) {
                                       // Clamped before it reaches the model; NaN stays out.
                                       if (std::isnan(value)) return;
                                       const double clamped = std::clamp(value, -60.0, 12.0);
                                       edit([clamped](models::StemTrack& s) { s.level = clamped; });
                                   }});
    levelField_->setObjectName(QStringLiteral("levelField"));
    levelField_->setFixedWidth(48);
    levelField_->setToolTip(QString::fromUtf8(tooltip::stems::kStemLevelField));
    level->addWidget(levelField_);
    row->addWidget(levelGroup, 1);

    auto* panGroup = new QWidget;
    panGroup->setFixedWidth(164);
    QHBoxLayout* pan = rowLayout(panGroup, 6);
    pan_ = new SmoothSlider(
        {[this] { return stem_.pan; },
         [this](double value) { edit([value](models::StemTrack& s) { s.pan = value; }); }},
        -1, 1, 0.01, QString::fromUtf8(tooltip::stems::kStemPan));
    pan_->setObjectName(QStringLiteral("panSlider"));
    pan_->setTitle(QStringLiteral("Panorama"));
    pan->addWidget(pan_, 1);
    // The pan caption is a flat button rather than a label, so a click can reset the pan; show()
    // sets its text from panCaption().
    panCaption_ = plainButton(52, QStringLiteral("panCaption"),
                              QString::fromUtf8(tooltip::stems::kStemPanCaption));
    panCaption_->setFont(fontOfSize(QStringLiteral("DejaVu Sans Mono"), 10));
    panCaption_->setStyleSheet(plainButtonStyle(QStringLiteral("transparent"), 0,
                                                fill(secondaryText(), secondaryText().alphaF())));
    // A click sets pan to 0, the middle of the slider's -1 ... 1 range, through the same edit()
    // path as the slider.
    connect(panCaption_, &QPushButton::clicked, this,
            [this] { edit([](models::StemTrack& s) { s.pan = 0; }); });
    pan->addWidget(panCaption_);
    row->addWidget(panGroup);

    auto* toggles = new QWidget;
    toggles->setFixedWidth(114);
    QHBoxLayout* toggleRow = rowLayout(toggles, 10);
    mute_ = toggle(QStringLiteral("Stumm"), QStringLiteral("muteToggle"),
                   QString::fromUtf8(tooltip::stems::kStemMute));
    // Mute and solo flip the stored flag instead of using a checked state on the button;
    // showToggle() draws the look from the stem's value in show().
    connect(mute_, &QPushButton::clicked, this,
            [this] { edit([](models::StemTrack& s) { s.mute = !s.mute; }); });
    solo_ = toggle(QStringLiteral("Solo"), QStringLiteral("soloToggle"),
                   QString::fromUtf8(tooltip::stems::kStemSolo));
    connect(solo_, &QPushButton::clicked, this,
            [this] { edit([](models::StemTrack& s) { s.solo = !s.solo; }); });
    toggleRow->addWidget(mute_);
    toggleRow->addWidget(solo_);
    row->addWidget(toggles);

    QPushButton* remove = plainButton(30, QStringLiteral("removeStem"),
                                      QString::fromUtf8(tooltip::stems::kStemRemove));
    remove->setIcon(symbolIcon(QStringLiteral("minus.circle"), secondaryText()));
    remove->setIconSize({16, 16});
    remove->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    // Removal goes to the model by the stem's id; this lambda does nothing else to the row.
    connect(remove, &QPushButton::clicked, this, [this] { model_.removeStem(stem_.id); });
    row->addWidget(remove);

    // Fills every control from the constructor's stem and shows it unselected, so the row is
    // complete before its first paint.
    show(stem, false);
}

// Builds the mute or solo button with its text under a 12 px icon; showToggle() sets the icon and
// the colours later.
QToolButton* StemRow::toggle(const QString& caption, const QString& objectName,
                             const QString& help) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setFixedSize(52, 30);
    button->setToolTip(help);
    button->setText(caption);
    button->setFont(fontOfSize(QStringLiteral("DejaVu Sans"), 9));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize({12, 12});
    return button;
}

void StemRow::showToggle(QToolButton* button, const QString& symbol, bool active) {
    const QVariant shown = button->property("active");
    // The last drawn state is kept in the dynamic property "active". On the first call the
    // property is invalid, so the button is drawn; after that an unchanged state returns early,
    // and repeated show() calls do not rebuild the icon and style sheet.
    if (shown.isValid() && shown.toBool() == active) return;
    button->setProperty("active", active);
    // Active uses the accent colour at full opacity and inactive uses white at 0.8; the same
    // colour tints the icon and the text.
    QColor foreground = active ? accent() : QColor(255, 255, 255);
    foreground.setAlphaF(active ? 1.0 : 0.8);
    button->setIcon(symbolIcon(symbol, foreground));
    button->setStyleSheet(
        QStringLiteral("QToolButton { background-color: %1; border: none; border-radius: 5px;"
                       " color: %2; padding: 1px; }"
                       // The focus from Tab as a frame: the sheet replaces the style's own.
                       "QToolButton:focus { border: 1px solid %3; padding: 0px; }")
            .arg(active ? fill(accent(), 0.25) : fill(QColor(255, 255, 255), 0.05),
                 fill(foreground, foreground.alphaF()), fill(accent(), 0.45)));
}

void StemRow::showName() {
    const QString name = QString::fromStdString(stem_.name);
    // The room beside the symbol: the frame less its padding, the symbol and the gap after it.
    const int room = kSelectWidth - 2 * 6 - kSymbolSize - 6;
    // Room works out to 160 - 12 - 14 - 6 = 128 px. A longer name loses its middle to an ellipsis,
    // and the tooltip still carries the full name.
    const QString shown = select_->fontMetrics().elidedText(name, Qt::ElideMiddle, room);
    // The text is set only when it changes, so a republish at pointer rate does not touch the
    // button.
    if (select_->text() != shown) select_->setText(shown);
    setToolTipIfDifferent(select_, QString::fromUtf8(tooltip::stems::kSelectStemBefore) + name +
                                       QString::fromUtf8(tooltip::stems::kSelectStemAfter));
}

void StemRow::show(const models::StemTrack& stem, bool selected) {
    // stem_ is replaced first because showName() and every control's getter read from it.
    stem_ = stem;
    showName();
    // The highlight is tracked in the "selected" property, in the same way as the toggles' state,
    // so the style sheet is rebuilt only when the selection flips.
    const QVariant shownSelection = select_->property("selected");
    if (!shownSelection.isValid() || shownSelection.toBool() != selected) {
        select_->setProperty("selected", selected);
        select_->setStyleSheet(
            plainButtonStyle(selected ? fill(accent(), 0.22) : fill(QColor(255, 255, 255), 0.05), 6,
                             fill(primaryText(), primaryText().alphaF())));
    }
    // Each refresh() pulls its value through its getter lambda, which now reads the new stem_.
    level_->refresh();
    levelField_->refresh();
    pan_->refresh();
    const QString caption = panCaption(stem_.pan);
    if (panCaption_->text() != caption) panCaption_->setText(caption);
    showToggle(mute_, QStringLiteral("speaker.slash"), stem_.mute);
    showToggle(solo_, QStringLiteral("headphones"), stem_.solo);
}

void StemRow::edit(const std::function<void(models::StemTrack&)>& change) {
    // The change is applied by the model to its stored stem, so only the edited field is touched.
    // The session is then searched by id; if no stem has that id, show() is not called and the row
    // keeps its last values.
    model_.updateStem(stem_.id, change);
    // The console refreshes on the model's signals; a dropped edit publishes nothing, so the
    // row snaps back here.
    for (const models::StemTrack& stored : model_.session().stems)
        if (stored.id == stem_.id) show(stored, model_.selectedStemID() == stem_.id);
}

} // namespace kovix::view
