/*
 * Keeps the lock as a flag under a mutex: every taker waits on one condition variable until the
 * flag is clear, and unlock clears it and wakes them.
 */
#include "ServerLock.h"

namespace kovix::platform {

bool ServerLock::tryLockFor(std::chrono::nanoseconds wait, const std::function<bool()>& ready) {
    std::unique_lock guard(mutex_);
    // The predicate is checked again after each wake, so `ready` is reevaluated every time a
    // holder unlocks, not just once.
    if (!freed_.wait_for(guard, wait, [&] { return !held_ && (!ready || ready()); }))
        return false;
    held_ = true;
    return true;
}

void ServerLock::lock() {
    std::unique_lock guard(mutex_);
    freed_.wait(guard, [&] { return !held_; });
    held_ = true;
}

void ServerLock::unlock() {
    {
        const std::lock_guard guard(mutex_);
        held_ = false;
    }
    // Wakes every waiter rather than one, since a woken waiter whose `ready` is false would
    // otherwise absorb the only wake.
    freed_.notify_all();
}

} // namespace kovix::platform
