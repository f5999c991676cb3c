// The block of rows between the window's header and its first divider: what acts on the whole
// document. In the plug-in the role bar, the comparison of the chain with its input, undo and
// redo, and a note that the host's transport plays; in the application the working mode and the
// project packages, the preview transport with its Original/Master comparison, undo and redo,
// the playback clock and mono listening. Which rows exist follows isPlugin, which never changes
// for a model. While a background job runs, the mode and project row and the history buttons are
// disabled; the transport stays usable.
//
// The bar keeps no state: refresh() copies the model into the controls (titles, enabled states,
// checked states) and writes nothing; the model's change signals reach it folded into one refresh
// per event-loop turn. Only user actions call the model, and each is followed by a refresh of the
// bar, so a refused command leaves no control out of step. Ctrl+Z and Ctrl+Shift+Z act exactly as
// clicks on "Rückgängig" and "Wiederholen". Main thread only; the model must outlive the bar.
#pragma once

#include <QWidget>

class QCheckBox;
class QHBoxLayout;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class ActionButton;
class PlaybackClock;
class PluginRoleBar;
class SegmentedControl;

class TransportBar final : public QWidget {
    Q_OBJECT

public:
    explicit TransportBar(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* modeRow();
    QWidget* comparisonRow();
    QWidget* transportRow();
    QWidget* historyRow();
    QWidget* clockRow();
    // "Original" and "Master" (in the plug-in's Stem role "Bearbeitet"), which choose what is
    // heard.
    void addListenButtons(QHBoxLayout& layout);
    void refreshListenButtons();

    workflow::MasterModel& model_;
    PluginRoleBar* roleBar_ = nullptr;
    QWidget* modeRow_ = nullptr;
    SegmentedControl* modePicker_ = nullptr;
    ActionButton* pause_ = nullptr;
    ActionButton* original_ = nullptr;
    ActionButton* master_ = nullptr;
    ActionButton* undo_ = nullptr;
    ActionButton* redo_ = nullptr;
    PlaybackClock* clock_ = nullptr;
    QCheckBox* mono_ = nullptr;
};

} // namespace kovix::view
