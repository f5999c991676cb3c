/*
 * Stacks the window's cards in a vertical layout above a trailing stretch and records each one
 * with an optional visibility condition. refresh() disables the column while the model is busy,
 * rebuilds the equalizer panel when the selected channel changes and re-evaluates every condition.
 * A RefreshBridge runs refresh() on model signals.
 */
#include "CardColumn.h"

#include "ChannelBanner.h"
#include "EqualizerPanel.h"
#include "FinishingCard.h"
#include "MasterModel.h"
#include "PresetCard.h"
#include "ProcessingCard.h"
#include "ProfileCard.h"
#include "RefreshBridge.h"
#include "StemConsole.h"
#include "SuggestionCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kovix::view {

CardColumn::CardColumn(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(24, 24, 24, 24);
    layout_->setSpacing(16);
    // Keeps the items at the top when the window is taller than the column.
    layout_->addStretch(1);

    // The stem console appears only in stem mode; items without a condition are always shown.
    addItem(new StemConsole(model_), [](const auto& model) { return model.stemMode(); });
    addItem(profileRow());
    addItem(new SuggestionCard(model_));
    auto* banner = new ChannelBanner(model_);
    banner->setObjectName(QStringLiteral("channelBanner"));
    addItem(banner);
    // The slot holds the equalizer's place in the column, so a panel rebuilt inside it keeps that
    // position.
    equalizerSlot_ = new QWidget;
    equalizerSlot_->setObjectName(QStringLiteral("equalizerSlot"));
    auto* slotLayout = new QVBoxLayout(equalizerSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    addItem(equalizerSlot_);
    addItem(new ProcessingCard(model_));
    addItem(new FinishingCard(model_), [](const auto& model) { return !model.pluginStem(); });
    addItem(new PresetCard(model_));

    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

QWidget* CardColumn::profileRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new ProfileCard(model_, false), 1, Qt::AlignTop);
    layout->addWidget(new ProfileCard(model_, true), 1, Qt::AlignTop);
    return row;
}

void CardColumn::renewEqualizer() {
    if (equalizer_) {
        // Hidden at once, because deleteLater leaves it alive until control returns to the event
        // loop.
        equalizer_->hide();
        equalizer_->deleteLater(); // it may be in the middle of delivering an event
    }
    // Recorded before the new panel is built, so refresh() compares against the channel this panel
    // shows; nullopt stands for the master sum.
    equalizerStem_ = model_.selectedStemID();
    equalizer_ = new EqualizerPanel(model_);
    equalizer_->setObjectName(QStringLiteral("equalizerPanel"));
    equalizerSlot_->layout()->addWidget(equalizer_);
    equalizer_->show(); // a child added after its window was shown stays hidden otherwise
}

void CardColumn::addItem(QWidget* widget, Condition shown) {
    // Inserted at count()-1, just before the stretch added last in the constructor. With only the
    // stretch present, count is 1 and the first card goes in at index 0.
    layout_->insertWidget(layout_->count() - 1, widget);
    items_.push_back({widget, std::move(shown)});
}

void CardColumn::refresh() {
    // Acts only when the enabled state equals busy, that is, when it differs from the wanted
    // !busy.
    if (isEnabled() == model_.busy()) setEnabled(!model_.busy());
    // On the first refresh equalizer_ is null, so a panel is always built once.
    if (!equalizer_ || equalizerStem_ != model_.selectedStemID()) renewEqualizer();
    for (const Item& item : items_) {
        const bool shown = !item.shown || item.shown(model_);
        // isVisibleTo(this) reflects the item's own flag whether or not the window is shown yet.
        if (item.widget->isVisibleTo(this) != shown) item.widget->setVisible(shown);
    }
}

} // namespace kovix::view
