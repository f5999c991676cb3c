// The threads the workflow model's background jobs run on.
//
// Each job gets a thread of its own, started and joined here on the main thread. Thread start and
// join order the job against the main thread in a way every tool sees: Qt's thread pool hands a
// task over under a futex-based mutex that ThreadSanitizer cannot see, so the concurrency tests
// reported races that were not there. Jobs are few (an analysis, an export, a project save), so a
// thread each costs nothing that matters.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kovix::workflow {

class JobThreads final {
public:
    JobThreads() = default;
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;
    ~JobThreads(); // waits for every job

    // Main thread only. Joins the threads of jobs that have ended, then starts `job`.
    void start(std::function<void()> job);
    // Main thread only. Returns when every started job has ended.
    void waitForDone();

private:
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Job> jobs_;
};

} // namespace kovix::workflow
