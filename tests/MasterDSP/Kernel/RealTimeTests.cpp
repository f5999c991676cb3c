// KMProcess and the getters must not allocate: this test program replaces the global
// allocation functions with counting ones, armed only around the calls under test.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "KernelTestSupport.h"

namespace {

std::atomic<bool> armed{false};
std::atomic<int> allocations{0};

void countAllocation() {
    if (armed.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void* operator new(std::size_t size) {
    countAllocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    countAllocation();
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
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
// Out of line, so the compiler does not pair a visible new with this free and warn.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { ::operator delete(p); }

// The sanitizers keep the C allocation functions for themselves; count them in plain builds.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) {
    countAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    countAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    countAllocation();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    countAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    countAllocation();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12; // ENOMEM
}
}
#endif

namespace kovix::test {
namespace {

// Every stage busy: 16 dynamic bells and cuts, ramps, live analysis, audition match, mono,
// meter and full resets, snaps, stem role changes.
TEST(KernelRealTime, ProcessAndGettersNeverAllocate) {
    auto kernel = makeKernel();
    for (uint32_t b = 0; b < 16; ++b) {
        KMSetEQBand(kernel.get(), b, 1, 50.0f * float(b + 1), 3.0f, 1.0f);
        KMSetDynamicEQ(kernel.get(), b, 1, -40.0f, 6.0f);
        if (b % 4 == 1) KMSetEQShape(kernel.get(), b, KMFilterHighPass, 4);
    }
    KMSetAuditionMatch(kernel.get(), 1);
    Stereo signal(48000);
    signal.left = noise(1.0, 48000, 1);
    signal.right = noise(1.0, 48000, 2);
    float spectrum[64];

    // Both the first call and the steady state must be allocation-free.
    allocations.store(0);
    armed.store(true);
    KMStartAnalysis(kernel.get());
    for (size_t done = 0, round = 0; done + 500 <= signal.frames(); done += 500, ++round) {
        KMAutomationRamp(kernel.get(), KMInputGain, float(round % 7), 300);
        KMAutomationRamp(kernel.get(), 100 + 10 * (round % 16), 900.0f, 50);
        KMAutomationSet(kernel.get(), KMAddressRole, round % 5 == 4 ? 1.0f : 0.0f);
        KMSetMasterOptions(kernel.get(), int(round % 2), int(round % 3 == 0), 120.0f);
        if (round % 6 == 0) KMResetMeters(kernel.get());
        if (round % 9 == 0) KMReset(kernel.get());
        if (round % 4 == 0) KMSnapParameters(kernel.get());
        KMProcess(kernel.get(), signal.left.data() + done, signal.right.data() + done, 500);
        KMCopySpectrum(kernel.get(), spectrum);
        (void)KMGetAnalysis(kernel.get());
        (void)KMOutputLUFS(kernel.get());
        (void)KMTruePeak(kernel.get());
        (void)KMDynamicReduction(kernel.get(), 3);
    }
    KMStopAnalysis(kernel.get());
    KMProcess(kernel.get(), signal.left.data(), signal.right.data(), 512);
    armed.store(false);
    EXPECT_EQ(allocations.load(), 0);

    // The counter does count: a vector allocates.
    armed.store(true);
    std::vector<int> probe(10);
    armed.store(false);
    EXPECT_GT(allocations.load(), 0);
}

} // namespace
} // namespace kovix::test
