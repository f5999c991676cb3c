/*
 * Keeps a horizontal scroll strip of BandTab buttons in step with the panel model's band list.
 * refresh() trims or appends tabs to match the band count, wires each new tab's click to select
 * its index on the panel, restyles every tab for the current band and its enabled flag, then sizes
 * the row and the strip by hand. centred_ remembers the last centred index, so refresh scrolls
 * only when the current band changes, while resizeEvent re-centres that same tab for the new
 * viewport width.
 */
#include "BandTabs.h"

#include "BandTab.h"
#include "EqualizerPanel.h"

#include <QHBoxLayout>
#include <QScrollBar>

namespace kovix::view::eq {

BandTabs::BandTabs(EqualizerPanel& panel, QWidget* parent) : QScrollArea(parent), panel_(panel) {
    setObjectName(QStringLiteral("bandTabs"));
    setFrameShape(QFrame::NoFrame);
    // The strip sizes its row itself, so the scroll range is known as soon as tabs change.
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    row_ = new QHBoxLayout(content);
    row_->setContentsMargins(0, 0, 0, 4);
    row_->setSpacing(8);
    // The trailing stretch keeps the tabs packed to the left; insertWidget at a tab's index always
    // lands before it.
    row_->addStretch();
    setWidget(content);
    content->setAutoFillBackground(false); // setWidget fills it; the card shows through
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QWidget* BandTabs::tab(int index) const {
    return index >= 0 && index < int(tabs_.size()) ? tabs_[index] : nullptr;
}

void BandTabs::refresh() {
    const auto& bands = panel_.model().editEQ();
    // Tabs leave only from the back, so a surviving tab keeps the index its click lambda captured.
    while (tabs_.size() > bands.size()) {
        delete tabs_.back();
        tabs_.pop_back();
    }
    while (tabs_.size() < bands.size()) {
        const int index = int(tabs_.size());
        auto* tab = new BandTab(index);
        connect(tab, &QAbstractButton::clicked, this, [this, index] { panel_.select(index); });
        row_->insertWidget(index, tab);
        tab->show(); // now, so the row measures it before the strip is sized
        tabs_.push_back(tab);
    }
    const int current = panel_.current();
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        tabs_[i]->setLook(int(i) == current, bands[i].enabled);
    // With widgetResizable off, the row must be resized here; 32 is the 28 of a tab plus the row's
    // 4 bottom margin.
    widget()->resize(row_->sizeHint().width(), 32);
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    // The scroll bar's height is reserved so a bar that appears never covers the tabs.
    setFixedHeight(28 + 4 + barHeight);
    // centred_ starts at -1, so the first refresh always centres.
    if (current != centred_) centre(current);
}

void BandTabs::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (centred_ >= 0) centre(centred_);
}

// Worked example: a tab at x 300 and 80 wide in a 200 wide viewport gives centre 340 and scroll
// value 240; the scroll bar clamps values outside its range.
void BandTabs::centre(int index) {
    centred_ = index;
    row_->activate(); // places tabs added in this refresh
    const QWidget* shown = tab(index);
    // centred_ is already stored, so a later resize retries an index that has no tab yet.
    if (!shown) return;
    const int centre = shown->x() + shown->width() / 2;
    horizontalScrollBar()->setValue(centre - viewport()->width() / 2);
}

} // namespace kovix::view::eq
