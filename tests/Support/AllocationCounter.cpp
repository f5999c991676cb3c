#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace kovix::test {
namespace {

std::atomic<bool> armed{false};
std::atomic<int> allocations{0}; // every allocation, C and C++
std::atomic<int> newCalls{0};    // operator new only
std::atomic<int> failingNew{0};  // this operator new call throws; 0 = none
std::atomic<int> liveNews{0};    // operator new blocks not yet deleted
std::atomic<std::size_t> largestNew{0};

void clear(int failNew) {
    allocations.store(0);
    newCalls.store(0);
    liveNews.store(0);
    largestNew.store(0);
    failingNew.store(failNew);
}

void count() {
    if (armed.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

void countNew(std::size_t size) {
    if (!armed.load(std::memory_order_relaxed)) return;
    if (newCalls.fetch_add(1) + 1 == failingNew.load()) throw std::bad_alloc();
    liveNews.fetch_add(1);
    for (std::size_t largest = largestNew.load();
         size > largest && !largestNew.compare_exchange_weak(largest, size);) {
    }
    count();
}

void countDelete(void* p) {
    if (p && armed.load(std::memory_order_relaxed)) liveNews.fetch_sub(1);
}

} // namespace

void armAllocationCounter(int failNew) {
    clear(0);
    armed.store(true);
    // The counter itself must see an allocation, or a count of zero proves nothing. A call,
    // which cannot be elided as a new expression can.
    ::operator delete(::operator new(sizeof(double)));
    if (allocations.load() == 0 || newCalls.load() != 1 || liveNews.load() != 0)
        ADD_FAILURE() << "the allocation counter does not see allocations";
    clear(failNew);
}

AllocationCount disarmAllocationCounter() {
    armed.store(false);
    return {allocations.load(), newCalls.load(), liveNews.load(), largestNew.load()};
}

} // namespace kovix::test

using kovix::test::count;
using kovix::test::countDelete;
using kovix::test::countNew;

// operator new and delete in every form. The plain forms stay out of line, so the compiler does
// not pair a malloc it sees inlined with a delete and warn.
[[gnu::noinline]] void* operator new(std::size_t size) {
    countNew(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align) {
    countNew(size);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    countDelete(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    ::operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    ::operator delete(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    ::operator delete(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    ::operator delete(p);
}

// The C allocation functions, counted only in plain builds: the sanitizers keep malloc for
// themselves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KM_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KM_SANITIZED_ALLOCATOR 1
#endif
#endif

#ifndef KM_SANITIZED_ALLOCATOR
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    count();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) {
    count();
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) {
    count();
    *out = __libc_memalign(align, size);
    return *out ? 0 : ENOMEM;
}
}
#endif
