/*
 * Hands each piece of work to the loop a view has lent, if there is one. Otherwise the work is
 * dropped, and the caller gets a handle whose cancel does nothing.
 */
#include "LentScheduler.h"

namespace kovix::plugin {

namespace {

struct DroppedWork final : platform::ScheduledWork {
    void cancel() override {}
};

} // namespace

std::shared_ptr<platform::ScheduledWork> LentScheduler::schedule(std::chrono::nanoseconds delay,
                                                                 std::function<void()> work) {
    if (loop_) return loop_->schedule(delay, std::move(work));
    return std::make_shared<DroppedWork>();
}

} // namespace kovix::plugin
