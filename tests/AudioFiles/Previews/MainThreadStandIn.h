// A stand-in for the caller's main thread in the preview tests and their child program: what a
// preview delivers is collected, and the test runs it on its own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "SerialQueue.h"

namespace kovix::test {

// Collects what a preview delivers; the test runs it on its own thread, as the UI's main
// thread would.
class MainThreadStandIn {
public:
    platform::Executor executor() {
        return [this](std::function<void()> work) {
            // Notified under the lock: once the test has taken the work, it may end and take
            // the stand-in with it.
            const std::lock_guard lock(mutex_);
            delivered_.push_back(std::move(work));
            wake_.notify_one();
        };
    }

    // Runs the next delivered item; false when none arrives within the timeout.
    bool runNext(std::chrono::seconds timeout = std::chrono::seconds(30)) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, timeout, [this] { return !delivered_.empty(); }))
                return false;
            next = std::move(delivered_.front());
            delivered_.pop_front();
        }
        next();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> delivered_;
};

} // namespace kovix::test
