// Proves that rendering allocates nothing and that a creation which runs out of memory leaves
// nothing behind: this test program replaces the global allocation functions with counting
// ones, armed only around the calls under test, and can make the n-th operator new fail.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "KMEngine.h"
#include "TransportTestSupport.h"

namespace {

std::atomic<bool> armed{false};
std::atomic<int> allocations{0}; // every allocation, C and C++
std::atomic<int> newCalls{0};    // operator new only
std::atomic<int> failingNew{0};  // this operator new call throws; 0 = none
std::atomic<int> liveNews{0};    // operator new blocks not yet deleted

void count() {
    if (armed.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

void countNew() {
    if (!armed.load(std::memory_order_relaxed)) return;
    if (newCalls.fetch_add(1) + 1 == failingNew.load()) throw std::bad_alloc();
    liveNews.fetch_add(1);
    count();
}

void countDelete(void* p) {
    if (p && armed.load(std::memory_order_relaxed)) liveNews.fetch_sub(1);
}

// Runs body with the counters armed; the failNew-th operator new throws.
template <typename Body>
void armedDuring(Body body, int failNew = 0) {
    allocations.store(0);
    newCalls.store(0);
    liveNews.store(0);
    failingNew.store(failNew);
    armed.store(true);
    body();
    armed.store(false);
}

template <typename Body>
int allocationsDuring(Body body) {
    armedDuring(body);
    return allocations.load();
}

} // namespace

// operator new and delete in every form. The plain forms stay out of line, so the compiler does
// not pair a malloc it sees inlined with a delete and warn.
[[gnu::noinline]] void* operator new(std::size_t size) {
    countNew();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align) {
    countNew();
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
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { ::operator delete(p); }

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
}
#endif

using namespace kovix::test;

TEST(RenderAllocation, CountingIsArmed) {
    // The counter itself must see an allocation, or the tests below prove nothing.
    EXPECT_GT(allocationsDuring([] { delete new int(1); }), 0);
}

TEST(RenderAllocation, PlayerRendersWithoutAllocating) {
    KMPlayer* player = KMPlayerCreate(2000, testRate);
    ASSERT_NE(player, nullptr);
    const std::vector<float> signal = noise(0.9, 2000, 5);
    KMPlayerLoad(player, signal.data(), signal.data(), 0, 2000);
    Stereo out(4096);
    const int counted = allocationsDuring([&] {
        KMPlayerPlay(player);
        for (int i = 0; i < 6; ++i) KMPlayerRender(player, out.left.data(), out.right.data(), 512);
        KMPlayerPlay(player); // after the end: restart
        KMPlayerRender(player, out.left.data(), out.right.data(), 4096);
        KMPlayerPause(player);
        KMPlayerRender(player, out.left.data(), out.right.data(), 256);
        KMPlayerStop(player);
        KMPlayerRender(player, out.left.data(), out.right.data(), 256);
        KMPlayerPlay(player);
        KMPlayerRender(player, out.left.data(), out.right.data(), 256);
    });
    EXPECT_EQ(counted, 0);
    KMPlayerDestroy(player);
}

TEST(RenderAllocation, MixerRendersWithoutAllocating) {
    const uint64_t lengths[] = {3000, 1200, 2500};
    KMMixer* mixer = KMMixerCreate(lengths, 3, testRate);
    ASSERT_NE(mixer, nullptr);
    const std::vector<float> signal = noise(0.9, 3000, 6);
    for (int32_t i = 0; i < 3; ++i)
        KMMixerLoad(mixer, i, signal.data(), signal.data(), 0, uint32_t(lengths[i]));
    Stereo out(4096);
    const int counted = allocationsDuring([&] {
        KMMixerPlay(mixer);
        KMMixerChannel(mixer, 1, -6, 0.5f, 0, 1, 1);
        for (int i = 0; i < 4; ++i) KMMixerRender(mixer, out.left.data(), out.right.data(), 1000);
        KMMixerPlay(mixer); // after the end: restart
        KMMixerRender(mixer, out.left.data(), out.right.data(), 4096);
        KMMixerStop(mixer);
        KMMixerRender(mixer, out.left.data(), out.right.data(), 256);
        KMMixerPlay(mixer);
        KMMixerRender(mixer, out.left.data(), out.right.data(), 256);
    });
    EXPECT_EQ(counted, 0);
    KMMixerDestroy(mixer);
}

// Whichever allocation of a creation fails, the creator returns null and every block it took
// is given back.
TEST(CreationFailure, LeavesNothingAllocated) {
    struct Creator {
        const char* name;
        void* (*create)();
        void (*destroy)(void*);
    } const creators[] = {
        {"player", [] { return static_cast<void*>(KMPlayerCreate(3000, testRate)); },
         [](void* p) { KMPlayerDestroy(static_cast<KMPlayer*>(p)); }},
        {"mixer",
         [] {
             const uint64_t frames[] = {1000, 3000, 2000};
             return static_cast<void*>(KMMixerCreate(frames, 3, testRate));
         },
         [](void* p) { KMMixerDestroy(static_cast<KMMixer*>(p)); }},
    };
    for (const Creator& creator : creators) {
        void* made = nullptr;
        armedDuring([&] { made = creator.create(); });
        const int total = newCalls.load();
        ASSERT_NE(made, nullptr) << creator.name;
        creator.destroy(made);
        ASSERT_GT(total, 2) << creator.name;
        for (int failing = 1; failing <= total; ++failing) {
            armedDuring([&] { made = creator.create(); }, failing);
            EXPECT_EQ(made, nullptr) << creator.name << ", allocation " << failing;
            EXPECT_EQ(liveNews.load(), 0) << creator.name << ", allocation " << failing;
            if (made) creator.destroy(made);
        }
    }
}
