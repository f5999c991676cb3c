// What ended instances of the application left behind in the temporary folder: the copies of
// the projects they had open and the work folders of exports and stem sums that ran when they
// were killed (a clean end removes its own).
#pragma once

#include <functional>
#include <thread>

namespace kovix::app {

// Removes those folders, and only those: the ones no live process holds (HeldFolder.h), so it
// is safe beside a starting instance. Stops at the next entry once the calling thread's work is
// cancelled (Cancellation.h); what is left goes at a later start.
void removeLeftoversOfEndedInstances() noexcept;

// Runs a removal on a thread of its own, so gigabytes of leftovers hold up neither the window
// nor a launch waiting to hand over. Its end cancels the removal and waits for it, which takes
// the one entry being removed at that moment. Without a thread to be had nothing is removed.
class LeftoverRemoval {
public:
    explicit LeftoverRemoval(std::function<void()> removal = removeLeftoversOfEndedInstances);
    LeftoverRemoval(const LeftoverRemoval&) = delete;
    LeftoverRemoval& operator=(const LeftoverRemoval&) = delete;

private:
    std::jthread thread_;
};

} // namespace kovix::app
