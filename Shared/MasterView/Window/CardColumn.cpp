#include "CardColumn.h"

#include "ChannelBanner.h"
#include "MasterModel.h"
#include "RefreshBridge.h"

#include <QVBoxLayout>

namespace kovix::view {

CardColumn::CardColumn(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(24, 24, 24, 24);
    layout_->setSpacing(16);
    // Keeps the items at the top when the window is taller than the column.
    layout_->addStretch(1);

    auto* banner = new ChannelBanner(model_);
    banner->setObjectName(QStringLiteral("channelBanner"));
    addItem(banner);

    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

void CardColumn::addItem(QWidget* widget, Condition shown) {
    layout_->insertWidget(layout_->count() - 1, widget);
    items_.push_back({widget, std::move(shown)});
}

void CardColumn::refresh() {
    if (isEnabled() == model_.busy()) setEnabled(!model_.busy());
    for (const Item& item : items_) {
        const bool shown = !item.shown || item.shown(model_);
        if (item.widget->isVisibleTo(this) != shown) item.widget->setVisible(shown);
    }
}

} // namespace kovix::view
