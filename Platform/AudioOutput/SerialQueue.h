// Serial work queues and the hand-over of results to the caller's main thread.
//
// A SerialQueue owns one worker thread: work items run one at a time, in the order they were
// submitted, off the caller's thread. async() may be called from any thread, also from a work
// item; it allocates and locks briefly, so never call it from a real-time thread. A work item
// must not throw (the process terminates if one does). The destructor runs every item already
// submitted, then joins the worker.
//
// An Executor hands a function to a thread of its owner's choice, exactly once (the UI gives
// one that posts to its main thread); the previews deliver their results through it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kovix::platform {

using Executor = std::function<void(std::function<void()>)>;

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);
    const std::string& label() const noexcept { return label_; }

private:
    void run() noexcept;

    const std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool closing_ = false;
    std::thread worker_; // last: starts once the members above exist
};

} // namespace kovix::platform
