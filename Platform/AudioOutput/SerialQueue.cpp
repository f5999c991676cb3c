#include "SerialQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kovix::platform {

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable changed; // work arrived, the queue closed, or the worker finished
    std::deque<std::function<void()>> work;
    bool closing = false;
    bool finished = false; // the worker has returned

    static void run(const std::shared_ptr<State>& state) noexcept {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(state->mutex);
                state->changed.wait(lock, [&] { return state->closing || !state->work.empty(); });
                if (state->work.empty()) break; // closing, and everything submitted has run
                next = std::move(state->work.front());
                state->work.pop_front();
            }
            next();
        }
        const std::lock_guard lock(state->mutex);
        state->finished = true;
        state->changed.notify_all();
    }
};

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)),
      state_(std::make_shared<State>()),
      worker_([state = state_] { State::run(state); }) {
    // Thread names hold 15 characters: keep the label's end, which tells the queues apart.
    const std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(worker_.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue() {
    close();
}

void SerialQueue::async(std::function<void()> work) {
    {
        const std::lock_guard lock(state_->mutex);
        if (!state_->closing) {
            state_->work.push_back(std::move(work));
            state_->changed.notify_all();
            return;
        }
    }
    // Closed: `work` ends here, outside the lock, with whatever it holds.
}

bool SerialQueue::close(std::chrono::nanoseconds wait) {
    if (!worker_.joinable()) return true;
    bool finished = false;
    {
        std::unique_lock lock(state_->mutex);
        state_->closing = true;
        state_->changed.notify_all();
        if (worker_.get_id() != std::this_thread::get_id())
            finished = state_->changed.wait_for(lock, wait, [&] { return state_->finished; });
    }
    if (finished)
        worker_.join();
    else
        worker_.detach(); // it holds the state; it ends with the item it is stuck in
    return finished;
}

} // namespace kovix::platform
