// A lock held across calls into an audio server or its library, which may never return: a JACK
// server stopped with SIGSTOP (or a sound server stuck in a call) sends no shutdown notice and
// holds every call into it. So whoever needs it next waits with a bound (tryLockFor); only a
// stream's closing waits without one, on a thread of its own that its caller abandons after
// OutputDevice::closeWait.
//
// A flag under a mutex rather than a timed mutex, whose bounded wait ThreadSanitizer cannot
// follow. Meets BasicLockable, for std::lock_guard and std::unique_lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace kovix::platform {

class ServerLock {
public:
    // Takes the lock once it is free and `ready` holds; false when that did not happen within
    // `wait`. `ready` is checked under the lock's own mutex; what makes it true must be done by
    // a holder of this lock (the unlock wakes the waiters).
    bool tryLockFor(std::chrono::nanoseconds wait, const std::function<bool()>& ready = {});
    // Without bound: only for a closing that its caller may abandon.
    void lock();
    void unlock();

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    bool held_ = false;
};

} // namespace kovix::platform
