/*
 * Keeps posted work in a locked list and timed work as shared entries on a virtual clock; single
 * shots and repeating timers share one Entry type, told apart by a zero interval, and cancelling
 * only sets a flag that advance() sweeps away.
 */
#include "ManualMainLoop.h"

#include <algorithm>

namespace kovix::workflow {

struct ManualMainLoop::Entry final : platform::ScheduledWork {
    TimePoint due;
    std::uint64_t order = 0;
    std::chrono::nanoseconds interval{0}; // 0: runs once
    std::function<void()> work;
    bool cancelled = false;

    void cancel() override { cancelled = true; }
};

class ManualMainLoop::Timer final : public RepeatingTimer {
public:
    explicit Timer(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~Timer() override { entry_->cancel(); }

private:
    std::shared_ptr<Entry> entry_;
};

void ManualMainLoop::post(std::function<void()> work) {
    std::lock_guard lock(postedLock_);
    posted_.push_back(std::move(work));
}

std::shared_ptr<platform::ScheduledWork> ManualMainLoop::schedule(std::chrono::nanoseconds delay,
                                                                  std::function<void()> work) {
    auto entry = std::make_shared<Entry>();
    // A negative delay counts as 0, so the work falls due at the current time.
    entry->due = now_ + std::max(delay, std::chrono::nanoseconds(0));
    entry->order = nextOrder_++;
    entry->work = std::move(work);
    entries_.push_back(entry);
    return entry;
}

std::unique_ptr<RepeatingTimer> ManualMainLoop::repeat(std::chrono::nanoseconds interval,
                                                       std::function<void()> action) {
    auto entry = std::make_shared<Entry>();
    // At least 1 ns, so each run moves the timer forward and advance() cannot loop forever at one
    // instant.
    entry->interval = std::max(interval, std::chrono::nanoseconds(1));
    entry->due = now_ + entry->interval;
    entry->order = nextOrder_++;
    entry->work = std::move(action);
    entries_.push_back(entry);
    return std::make_unique<Timer>(std::move(entry));
}

bool ManualMainLoop::runPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(postedLock_);
        // The batch is taken under the lock but run outside it, so work may post again; what it
        // posts runs in the next round.
        batch.swap(posted_);
    }
    for (auto& work : batch) work();
    return !batch.empty();
}

void ManualMainLoop::advance(std::chrono::nanoseconds by) {
    const TimePoint target = now_ + std::max(by, std::chrono::nanoseconds(0));
    for (;;) {
        // Posted work always runs before any due entry, and is drained again after each entry
        // runs.
        if (runPosted()) continue;
        std::erase_if(entries_, [](const auto& entry) { return entry->cancelled; });
        const auto next = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
            return a->due != b->due ? a->due < b->due : a->order < b->order;
        });
        if (next == entries_.end() || (*next)->due > target) break;
        const std::shared_ptr<Entry> entry = *next; // kept alive while its work runs
        now_ = entry->due;
        if (entry->interval.count() == 0) {
            entries_.erase(next);
            entry->cancelled = true; // ran: a later cancel changes nothing
        } else {
            entry->due += entry->interval;
            // A fresh order puts the timer behind other entries due at the same time.
            entry->order = nextOrder_++;
        }
        entry->work();
    }
    now_ = target;
}

} // namespace kovix::workflow
