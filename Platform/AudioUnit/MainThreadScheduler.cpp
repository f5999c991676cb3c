/*
 * Keeps scheduled work as an unsorted list of shared entries, each with a due time, a sequence
 * number and a cancelled flag. The entry returned by schedule is also the cancel handle. runDue
 * repeats one step: drop cancelled entries, pick the earliest due entry, run it. Cancelled entries
 * stay listed until the next runDue.
 */
#include "MainThreadScheduler.h"

#include <algorithm>

namespace kovix::platform {

struct ManualScheduler::Entry final : ScheduledWork {
    std::chrono::nanoseconds due{};
    // Breaks ties between equal due times in scheduling order.
    std::uint64_t order = 0;
    std::function<void()> work;
    bool cancelled = false;

    void cancel() override { cancelled = true; }
};

ManualScheduler::ManualScheduler(Clock clock) : clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        };
}

std::shared_ptr<ScheduledWork> ManualScheduler::schedule(std::chrono::nanoseconds delay,
                                                         std::function<void()> work) {
    auto entry = std::make_shared<Entry>();
    entry->due = clock_() + delay;
    entry->order = nextOrder_++;
    entry->work = std::move(work);
    pending_.push_back(entry);
    return entry;
}

std::size_t ManualScheduler::runDue() {
    std::size_t ran = 0;
    for (;;) {
        std::erase_if(pending_, [](const auto& entry) { return entry->cancelled; });
        // Read again on each pass, so a fake clock advanced by a work item lets further work run
        // in the same call.
        const auto now = clock_();
        auto next = std::min_element(pending_.begin(), pending_.end(), [](auto& a, auto& b) {
            return a->due != b->due ? a->due < b->due : a->order < b->order;
        });
        if (next == pending_.end() || (*next)->due > now) return ran;
        const auto entry = *next;
        // Erased before running because the work may schedule more, and the push_back could
        // invalidate `next`; the shared_ptr copy keeps the entry alive.
        pending_.erase(next);
        entry->cancelled = true; // ran: a later cancel changes nothing
        entry->work();
        ++ran;
    }
}

std::size_t ManualScheduler::pendingCount() const {
    // Skips entries cancelled since the last runDue, which still sit in the list.
    return static_cast<std::size_t>(std::count_if(
        pending_.begin(), pending_.end(), [](const auto& entry) { return !entry->cancelled; }));
}

} // namespace kovix::platform
