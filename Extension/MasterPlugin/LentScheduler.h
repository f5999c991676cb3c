#pragma once

// The unit's main-thread scheduler inside a host. A plug-in has no main loop of its own: while
// a view is open it lends the unit its loop, and the unit's gesture releases run there. With no
// view lent, work is dropped: only a view's workflow model publishes gestures, and a view
// releases every gesture itself before it takes its loop back.
//
// Threads: lend() and schedule() run on the host's UI thread (the view's main thread). The
// lent loop must stay alive until it is taken back with lend(nullptr).
#include "MainThreadScheduler.h"

#include <memory>

namespace kovix::plugin {

class LentScheduler final : public platform::MainThreadScheduler {
public:
    // Null takes the loop back.
    void lend(std::shared_ptr<platform::MainThreadScheduler> loop) { loop_ = std::move(loop); }

    std::shared_ptr<platform::ScheduledWork> schedule(std::chrono::nanoseconds delay,
                                                      std::function<void()> work) override;

private:
    std::shared_ptr<platform::MainThreadScheduler> loop_;
};

} // namespace kovix::plugin
