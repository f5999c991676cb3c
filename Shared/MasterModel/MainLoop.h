// The workflow model's access to time and to the main thread: a clock, posting work to the main
// thread, cancellable single-shot work and repeating timers.
//
// Threads: post() may be called from any thread; every other member is called on the main
// thread. All work and timer actions run on the main thread, never inside a call of this
// interface, so they need no lock against other main-thread code. Posted work runs in the order
// of posting. Cancelling work that already ran or was cancelled does nothing; destroying a
// repeating timer stops it, also from inside its own action.
//
// QtMainLoop runs on the Qt event loop (its timers also fire inside nested event loops, such as
// a modal dialog's); ManualMainLoop runs on virtual time that a test advances, with no sleeps.
// The same loop can serve the effect unit as its scheduler, so gesture releases and the model's
// own timers share one clock.
#pragma once

#include "MainThreadScheduler.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kovix::workflow {

class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};

class MainLoop : public platform::MainThreadScheduler {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Monotonic: never jumps with clock adjustments.
    virtual TimePoint now() const = 0;
    // Runs work on the main thread as soon as the loop gets to it.
    virtual void post(std::function<void()> work) = 0;
    // Runs action every interval until the returned timer is destroyed.
    virtual std::unique_ptr<RepeatingTimer> repeat(std::chrono::nanoseconds interval,
                                                   std::function<void()> action) = 0;
};

} // namespace kovix::workflow
