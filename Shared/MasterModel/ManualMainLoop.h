// A main loop on virtual time for tests and benchmarks: nothing runs until its owner calls
// advance() or runPending(), which run posted work, due single shots and timer actions in time
// order (posted work first, then by due time, then in scheduling order) and move the clock to
// each event's time before running it. post() may be called from any thread; everything else
// belongs to the thread that drives the loop.
#pragma once

#include "MainLoop.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace kovix::workflow {

class ManualMainLoop final : public MainLoop {
public:
    TimePoint now() const override { return now_; }
    void post(std::function<void()> work) override;
    std::shared_ptr<platform::ScheduledWork> schedule(std::chrono::nanoseconds delay,
                                                      std::function<void()> work) override;
    std::unique_ptr<RepeatingTimer> repeat(std::chrono::nanoseconds interval,
                                           std::function<void()> action) override;

    // Runs everything that falls due within the next `by`, then leaves the clock at now() + by.
    void advance(std::chrono::nanoseconds by);
    // Runs posted work and whatever is due now, without moving the clock.
    void runPending() { advance(std::chrono::nanoseconds(0)); }

private:
    struct Entry;
    class Timer;

    bool runPosted();

    TimePoint now_{};
    std::uint64_t nextOrder_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::mutex postedLock_;
    std::vector<std::function<void()>> posted_;
};

} // namespace kovix::workflow
