// The threads the workflow model's background jobs run on.
//
// Each job gets a thread of its own, started and joined here on the main thread. Thread start and
// join order the job against the main thread in a way every tool sees: Qt's thread pool hands a
// task over under a futex-based mutex that ThreadSanitizer cannot see, so the concurrency tests
// reported races that were not there. Jobs are few (an analysis, an export, a project save), so a
// thread each costs nothing that matters.
//
// Every job runs inside a cancellation scope over its thread's stop token (Cancellation.h), so
// cancelling asks it to stop at its next check, which its work reaches within one block. The end
// cancels the jobs that still run and then waits for them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace kovix::workflow {

class JobThreads final {
public:
    // Starts a thread that runs `body` with the thread's own stop token; throws
    // std::system_error when the system gives no thread. Tests replace it.
    using ThreadStart = std::function<std::jthread(std::function<void(std::stop_token)> body)>;
    static std::jthread startThread(std::function<void(std::stop_token)> body);

    explicit JobThreads(ThreadStart start = startThread) : start_(std::move(start)) {}
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;
    ~JobThreads() { cancelAndWait(); }

    // Main thread only. Joins the threads of jobs that have ended, then starts `job`. Throws
    // std::system_error when no thread can be had; the job does not run then.
    void start(std::function<void()> job);
    // Main thread only. Asks every job to stop, then returns once every job has ended.
    void cancelAndWait();

private:
    struct Job {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    ThreadStart start_;
    std::vector<Job> jobs_;
};

} // namespace kovix::workflow
