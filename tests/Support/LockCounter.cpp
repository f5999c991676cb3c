/*
 * Replaces the C library's mutex, read-write lock and semaphore waits with wrappers that count on
 * a thread-local counter and then call the next definition found by dlsym(RTLD_NEXT). Arming
 * resets the count and probes it with one std::mutex, so a count of zero afterwards shows that the
 * body took no lock on this thread.
 */
#include "LockCounter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>

#include <mutex>

namespace kovix::test {
namespace {

// Thread-local, so locks taken by other threads never add to this thread's count.
thread_local bool armed = false;
thread_local int locks = 0;

void count() {
    if (armed) ++locks;
}

// The next definition of a C library function after this program's own.
template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

void armLockCounter() {
    locks = 0;
    armed = true;
    // The counter itself must see a lock, or a count of zero proves nothing.
    std::mutex probe;
    probe.lock();
    probe.unlock();
    if (locks != 1) ADD_FAILURE() << "the lock counter does not see locks";
    // Reset so the probe's own lock is not counted for the body.
    locks = 0;
}

int disarmLockCounter() {
    armed = false;
    return locks;
}

} // namespace kovix::test

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    // Looked up once, on the first call, through the static local.
    static const auto real = kovix::test::next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    kovix::test::count();
    return real(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    static const auto real = kovix::test::next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    kovix::test::count();
    return real(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    static const auto real = kovix::test::next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    kovix::test::count();
    return real(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    static const auto real = kovix::test::next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    kovix::test::count();
    return real(lock);
}

int sem_wait(sem_t* semaphore) {
    static const auto real = kovix::test::next<int (*)(sem_t*)>("sem_wait");
    kovix::test::count();
    return real(semaphore);
}

} // extern "C"
