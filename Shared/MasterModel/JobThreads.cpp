/*
 * Runs each background job on a jthread of its own and reaps finished ones at the next start: the
 * job runs inside a CancellationScope over its thread's stop token, then sets a shared flag that
 * start() reads to join it without blocking.
 */
#include "JobThreads.h"

#include "Cancellation.h"

#include <algorithm>

namespace kovix::workflow {

std::jthread JobThreads::startThread(std::function<void(std::stop_token)> body) {
    return std::jthread(std::move(body));
}

void JobThreads::start(std::function<void()> job) {
    const auto ended = [](const Job& j) { return j.ended->load(std::memory_order_acquire); };
    for (auto& j : jobs_)
        if (ended(j)) j.thread.join();
    // A joined thread is no longer joinable, so the jobs just joined are erased here.
    std::erase_if(jobs_, [](const Job& j) { return !j.thread.joinable(); });

    auto flag = std::make_shared<std::atomic<bool>>(false);
    jobs_.push_back({start_([job = std::move(job), flag](std::stop_token token) {
                         {
                             const platform::CancellationScope scope(std::move(token));
                             job();
                         }
                         flag->store(true, std::memory_order_release);
                     }),
                     flag});
}

void JobThreads::cancelAndWait() {
    for (auto& j : jobs_) j.thread.request_stop(); // all at once, so they unwind together
    for (auto& j : jobs_)
        if (j.thread.joinable()) j.thread.join();
    jobs_.clear();
}

} // namespace kovix::workflow
