#pragma once

// The bundle's view inside an LV2 host: the main window's view over a workflow model bound to the
// plug-in instance's unit, in an X window embedded in the window the host gives. Hosts create the
// plug-in instance before its view, so opening installs at once: the unit from the instance, a new
// model over it (the unit's last session, an empty history, the 0.1 s poll) and the view over the
// model, at 1040 × 820. Each opening is a new model over the same unit, so a reopened view shows
// the last state.
//
// Threads: the host's UI thread only, which is Qt's main thread; the model's timers, the history
// commit and the unit's gesture releases run while the host calls idle().
// Errors: the constructor throws std::runtime_error when Qt cannot start (no display); the LV2
// entry turns that into a refused instantiation.
// Lifetime: the controller shares the unit, so the unit outlives a host that frees the plug-in
// first. Destruction is the host's cleanup: every open gesture is released at once (no touch
// stays open in the host), the gestures stop reaching the host, the widgets (and an open alert)
// go, the model ends (live analysis stopped, pending commit cancelled, timer stopped, a running
// job waited for) and the unit gets its loop back. The QApplication stays. A host's cleanup that
// arrives from inside one of the view's own event loops (a modal file panel, whose loop also runs
// the host's callbacks) cannot destroy the code that is still running below it: close() then ends
// the host's side at once (gestures released, observer removed, panel rejected, view hidden) and
// destroys the rest once that loop has returned.
#include "HostGestures.h"

#include <memory>

class QWidget;
class QWindow;

namespace kovix::audiounit {
class MasterAudioUnit;
}
namespace kovix::plugin {
class LentScheduler;
}
namespace kovix::workflow {
class MasterModel;
class QtMainLoop;
} // namespace kovix::workflow

namespace kovix::viewcontroller {

class MasterViewController {
public:
    static constexpr int kViewWidth = 1040;
    static constexpr int kViewHeight = 820;

    // unitLoop is the scheduler the unit releases its gestures through; the controller lends it
    // its own loop while it lives. parentWindow is the host's X window.
    MasterViewController(std::shared_ptr<audiounit::MasterAudioUnit> unit,
                         std::shared_ptr<plugin::LentScheduler> unitLoop,
                         unsigned long parentWindow, HostControls host);
    // The host's cleanup: destroys the controller now, or as soon as the view's own event loops
    // below this call have returned.
    static void close(MasterViewController* controller);
    ~MasterViewController();
    MasterViewController(const MasterViewController&) = delete;
    MasterViewController& operator=(const MasterViewController&) = delete;

    // The embedded X window, for the host.
    unsigned long window() const;
    // Runs Qt's pending events for at most a few milliseconds.
    void idle();

    workflow::MasterModel& model() const noexcept { return *model_; }
    QWidget& view() const noexcept { return *view_; }

private:
    void loadView(unsigned long parentWindow);
    void installView();
    // Everything the host sees ends: no gesture stays open, nothing more reaches the host, the
    // panels and the alert are rejected and the view is hidden.
    void detachFromHost();

    std::shared_ptr<audiounit::MasterAudioUnit> unit_;
    std::shared_ptr<plugin::LentScheduler> unitLoop_;
    int openingLoopLevel_; // Qt's event loop depth when the host opened the view
    std::shared_ptr<workflow::QtMainLoop> loop_;
    std::unique_ptr<HostGestures> gestures_;
    std::unique_ptr<workflow::MasterModel> model_;
    std::unique_ptr<QWindow> hostWindow_;
    std::unique_ptr<QWidget> view_;
};

} // namespace kovix::viewcontroller
