// The block of rows between the window's header and its first divider: what acts on the whole
// document. In the plug-in the role bar, undo and redo, and a note that the host's transport
// plays; in the application undo and redo, the playback clock and mono listening. Which rows
// exist follows isPlugin, which never changes for a model.
//
// The bar keeps no state: refresh() copies the model into the controls (titles, enabled states,
// checked states) and writes nothing; the model's change signals reach it folded into one refresh
// per event-loop turn. Only user actions call the model, and each is followed by a refresh of the
// bar, so a refused command leaves no control out of step. Ctrl+Z and Ctrl+Shift+Z act exactly as
// clicks on "Rückgängig" and "Wiederholen". Main thread only; the model must outlive the bar.
#pragma once

#include <QWidget>

class QCheckBox;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class ActionButton;
class PlaybackClock;
class PluginRoleBar;

class TransportBar final : public QWidget {
    Q_OBJECT

public:
    explicit TransportBar(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* historyRow();
    QWidget* clockRow();

    workflow::MasterModel& model_;
    PluginRoleBar* roleBar_ = nullptr;
    ActionButton* undo_ = nullptr;
    ActionButton* redo_ = nullptr;
    PlaybackClock* clock_ = nullptr;
    QCheckBox* mono_ = nullptr;
};

} // namespace kovix::view
