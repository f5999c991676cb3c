/*
 * Shows which channel the equalizer edits, with a symbol, an elided name and, in stem mode only, a
 * Master-Summe button. Only session and selection changes trigger refresh(), which re-reads the
 * model. The button's click writes the one value the banner changes.
 */
#include "ChannelBanner.h"

#include "ActionButton.h"
#include "Look.h"
#include "MasterModel.h"
#include "MiddleElidedLabel.h"
#include "RefreshBridge.h"
#include "SymbolIcon.h"
#include "Tooltips.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kovix::view {
namespace {

constexpr int kSymbolSize = 16; // the symbol at the banner text's size

} // namespace

ChannelBanner::ChannelBanner(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      symbol_(new QLabel),
      text_(new MiddleElidedLabel),
      masterSum_(new ActionButton(QStringLiteral("Master-Summe"), QStringLiteral("sum"))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(12);

    symbol_->setObjectName(QStringLiteral("bannerSymbol"));
    symbol_->setFixedSize(kSymbolSize, kSymbolSize);
    text_->setObjectName(QStringLiteral("bannerText"));
    QFont font = fontOfSize(QStringLiteral("DejaVu Sans"), 13);
    font.setWeight(QFont::DemiBold);
    text_->setFont(font);
    text_->setToolTip(QString::fromUtf8(tooltip::banner::kChannelBanner));
    masterSum_->setObjectName(QStringLiteral("bannerMasterSum"));
    masterSum_->setOwnHelp(QString::fromUtf8(tooltip::banner::kMasterSum));
    connect(masterSum_, &QPushButton::clicked, this, [this] {
        // Selecting no stem means editing the master sum.
        model_.setSelectedStemID(std::nullopt);
        refresh();
    });

    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(masterSum_, 0, Qt::AlignVCenter);

    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    // Only these two signals are watched; other model changes leave the banner as it is.
    bridge->watch(&model_, &workflow::MasterModel::sessionChanged);
    bridge->watch(&model_, &workflow::MasterModel::selectedStemIDChanged);
    refresh();
}

void ChannelBanner::refresh() {
    const bool editingStem = model_.editingStem();
    const QString symbol = editingStem ? QStringLiteral("waveform") : QStringLiteral("sum");
    // The symbol name is kept as a widget property, so the pixmap is rendered only when the name
    // changes. An unset property matches neither name, so the first refresh always renders.
    if (symbol_->property("symbol").toString() != symbol) {
        symbol_->setProperty("symbol", symbol);
        symbol_->setPixmap(symbolIcon(symbol, accent()).pixmap(kSymbolSize, kSymbolSize));
    }
    text_->setFullText(QStringLiteral("Jetzt bearbeiten: ") + model_.editingName());
    // Visible only in stem mode; outside it the sum is the only channel.
    if (masterSum_->isVisibleTo(this) != model_.stemMode())
        masterSum_->setVisible(model_.stemMode());
    // Primary while the sum is edited, so it stands out when selecting it would change nothing.
    masterSum_->setPrimary(!editingStem);
}

} // namespace kovix::view
