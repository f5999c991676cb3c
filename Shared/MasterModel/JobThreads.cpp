#include "JobThreads.h"

#include <algorithm>

namespace kovix::workflow {

JobThreads::~JobThreads() { waitForDone(); }

void JobThreads::start(std::function<void()> job) {
    const auto ended = [](const Job& j) { return j.ended->load(std::memory_order_acquire); };
    for (auto& j : jobs_)
        if (ended(j)) j.thread.join();
    std::erase_if(jobs_, [](const Job& j) { return !j.thread.joinable(); });

    auto flag = std::make_shared<std::atomic<bool>>(false);
    jobs_.push_back({std::thread([job = std::move(job), flag] {
                         job();
                         flag->store(true, std::memory_order_release);
                     }),
                     flag});
}

void JobThreads::waitForDone() {
    for (auto& j : jobs_) j.thread.join();
    jobs_.clear();
}

} // namespace kovix::workflow
