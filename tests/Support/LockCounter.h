#pragma once

// Counts the locks a piece of code takes on the calling thread, to prove that real-time paths
// never wait for another thread. Linking LockCounter.cpp puts counting wrappers in front of the
// C library's mutex, read-write lock and semaphore waits (every std::mutex ends in one of them);
// they count only while armed, and only on the thread that armed them.

namespace kovix::test {

void armLockCounter();
int disarmLockCounter();

// Runs body on this thread and returns how many locks it took (or tried to take).
template <class Body>
int countLocks(Body&& body) {
    armLockCounter();
    try {
        body();
    } catch (...) {
        disarmLockCounter();
        throw;
    }
    return disarmLockCounter();
}

} // namespace kovix::test
