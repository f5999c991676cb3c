// Work that must run later on the main thread, cancellable until it has run.
//
// schedule() and cancel() are called on the main thread; the work runs there too, so it needs
// no lock against other main-thread code. Cancelling work that already ran or was cancelled does
// nothing. A toolkit provides the real scheduler (its event loop and timers); ManualScheduler
// runs work when its owner pumps it, against any clock, and is what tests drive with a fake one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kovix::platform {

class ScheduledWork {
public:
    virtual ~ScheduledWork() = default;
    virtual void cancel() = 0;
};

class MainThreadScheduler {
public:
    virtual ~MainThreadScheduler() = default;
    // Runs work once, on the main thread, no earlier than delay from now.
    virtual std::shared_ptr<ScheduledWork> schedule(std::chrono::nanoseconds delay,
                                                    std::function<void()> work) = 0;
};

class ManualScheduler final : public MainThreadScheduler {
public:
    using Clock = std::function<std::chrono::nanoseconds()>;

    // The clock gives the current time; steady_clock when none is given.
    explicit ManualScheduler(Clock clock = {});

    std::shared_ptr<ScheduledWork> schedule(std::chrono::nanoseconds delay,
                                            std::function<void()> work) override;

    // Runs every pending work whose time has come, earliest first (in scheduling order for
    // equal times), including work scheduled by the work it runs. Returns how many ran.
    std::size_t runDue();
    // Pending work that is neither run nor cancelled.
    std::size_t pendingCount() const;

private:
    struct Entry;
    Clock clock_;
    std::vector<std::shared_ptr<Entry>> pending_;
    std::uint64_t nextOrder_ = 0;
};

} // namespace kovix::platform
