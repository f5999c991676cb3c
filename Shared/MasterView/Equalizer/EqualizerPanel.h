// The equalizer card ("04") over the workflow model: heading and band tabs, the plot with its
// draggable points, and the rows of the current band (filter chooser, inspector, enable switch,
// dynamic block). It edits only through the model's band commands.
//
// Rules:
// - The view state (`selected`, the drag origin, the single-curve switch) restarts whenever the
//   model's selected stem changes; every reader uses current(), the selection clamped to the
//   band list, never `selected` itself.
// - A value typed into a field and not yet committed belongs to the band it was typed for: a
//   selection change commits it there first, as its own undo step; when that band goes away
//   under it (another stem, an undo) it is dropped.
// - refresh() copies the model into every piece; model signals fold into one refresh per
//   event-loop turn. A new spectrum repaints only the plot's backdrop (its curves are cached).
// Main thread only.
#pragma once

#include "EQBand.h"
#include "MasterModel.h"

#include <QPointF>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kovix::view {

class RefreshBridge;

namespace eq {
class BandInspector;
class BandTabs;
class DynamicControls;
class EQPlot;
class FilterChooser;
} // namespace eq

class EqualizerPanel final : public QWidget {
    Q_OBJECT

public:
    explicit EqualizerPanel(workflow::MasterModel& model, QWidget* parent = nullptr);
    ~EqualizerPanel() override;

    workflow::MasterModel& model() const noexcept { return model_; }

    // The band the user selected last, stored as given.
    int selected() const noexcept { return selected_; }
    // Selects a band (view state only) and refreshes the panel.
    void select(int index);
    // `selected` clamped to the indices of the edited band list.
    int current() const;
    const models::EQBand& currentBand() const;
    // Writes a changed copy of the current band through the model's band command, then refreshes
    // so a refused edit snaps back.
    void setCurrentBand(const models::EQBand& band);

    bool showAllCurves() const noexcept { return showAllCurves_; }
    std::optional<QPointF>& dragOrigin() noexcept { return dragOrigin_; }

    // Asks for one refresh at the next turn of the event loop.
    void requestRefresh();
    // Copies the model's state into every piece now.
    void refresh();

    eq::EQPlot& plot() const noexcept { return *plot_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeading();
    QWidget* makeDescriptionRow();
    QWidget* makeFooter();
    QLineEdit* entryInProgress() const;
    void commitEntry();
    void dropEntry();

    workflow::MasterModel& model_;
    int selected_ = 0;
    std::optional<QPointF> dragOrigin_;
    bool showAllCurves_ = true;
    std::optional<models::Uuid> stem_;
    int shownIndex_ = 0; // the band the pieces show since the last refresh

    RefreshBridge* bridge_;
    QLabel* count_;
    QCheckBox* singleCurves_;
    eq::BandTabs* tabs_;
    eq::EQPlot* plot_;
    QLabel* hint_;
    QLabel* selectedName_;
    eq::FilterChooser* chooser_;
    eq::BandInspector* inspector_;
    QCheckBox* bandActive_;
    eq::DynamicControls* dynamic_;
};

} // namespace kovix::view
