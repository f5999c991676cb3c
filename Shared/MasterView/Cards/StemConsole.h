// The stem console of the application's stem mode: adding stems, choosing the stem (or the
// master sum) that cards 04 and 05 edit, one row per stem, and the meters of the common master
// output with the hint to analyse the sum again after an edit.
//
// Rows are rebuilt only when the list of stem ids changes and are updated in place otherwise,
// so a level or pan drag keeps its slider while the model republishes. refresh() writes
// nothing. Main thread only; the model must outlive the console.
#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class ActionButton;
class CardFrame;
class StemRow;

class StemConsole final : public QWidget {
    Q_OBJECT

public:
    explicit StemConsole(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* buttonRow();
    QWidget* outputArea();
    void rebuildRows();

    workflow::MasterModel& model_;
    CardFrame* frame_;
    ActionButton* addStems_ = nullptr;
    ActionButton* masterSum_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<StemRow*> rows_;
    QLabel* reanalyseHint_ = nullptr;
};

} // namespace kovix::view
