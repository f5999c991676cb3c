// The scrolling column of the window, top to bottom: the stem console (stem mode), cards 01 and
// 02 side by side, card 03, the channel banner, the equalizer panel (04), card 05, card 06 (not in
// the plug-in's Stem role) and card 07. Each item is shown or hidden by its own condition on the
// model's flags; the cards set their own headings. The equalizer panel is built anew for each
// channel the model selects. While a background job runs the whole column
// is disabled, so no card accepts input. refresh() copies the model and writes nothing. Main
// thread only; the model must outlive the column.
#pragma once

#include <QWidget>

#include "Uuid.h"

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class CardColumn final : public QWidget {
    Q_OBJECT

public:
    explicit CardColumn(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    using Condition = std::function<bool(const workflow::MasterModel&)>;
    struct Item {
        QWidget* widget;
        Condition shown; // empty: always shown
    };
    // Cards 01 and 02 side by side, top-aligned, sharing the width.
    QWidget* profileRow();
    // A fresh equalizer panel for the selected channel: its own view state (selected band, drag,
    // curve switch) starts again whenever the selection changes.
    void renewEqualizer();
    // Appends an item below the previous ones.
    void addItem(QWidget* widget, Condition shown = {});

    workflow::MasterModel& model_;
    QVBoxLayout* layout_;
    std::vector<Item> items_;
    QWidget* equalizerSlot_ = nullptr;
    QWidget* equalizer_ = nullptr;
    std::optional<models::Uuid> equalizerStem_;
};

} // namespace kovix::view
