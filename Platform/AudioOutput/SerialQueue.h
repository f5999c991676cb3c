// Serial work queues and the hand-over of results to the caller's main thread.
//
// A SerialQueue owns one worker thread: work items run one at a time, in the order they were
// submitted, off the caller's thread. async() may be called from any thread, also from a work
// item; it allocates and locks briefly, so never call it from a real-time thread. A work item
// must not throw (the process terminates if one does).
//
// close() ends the queue: the worker runs what was submitted before, and work submitted
// afterwards is dropped where it is submitted (its captures end on that thread). The wait for
// the worker is bounded: one still busy when it ends (an item stuck on a device that does not
// answer) is left to finish on its own and keeps what it uses alive, so the queue never joins a
// thread without bound. The destructor closes with defaultCloseWait.
//
// An Executor hands a function to a thread of its owner's choice, exactly once (the UI gives
// one that posts to its main thread); the previews deliver their results through it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kovix::platform {

using Executor = std::function<void(std::function<void()>)>;

class SerialQueue {
public:
    static constexpr std::chrono::milliseconds defaultCloseWait{500};

    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);
    // False when the worker was still busy after `wait` (it is left running).
    // Called on the queue's own worker it does not wait. Later calls return true at once.
    bool close(std::chrono::nanoseconds wait = defaultCloseWait);
    const std::string& label() const noexcept { return label_; }

private:
    struct State;

    const std::string label_;
    std::shared_ptr<State> state_; // shared with the worker
    std::thread worker_;
};

} // namespace kovix::platform
