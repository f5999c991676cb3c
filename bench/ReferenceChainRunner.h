#pragma once

// A reference chain behind a plain interface, so that bench_kernel can run the current engine
// and an older one (compiled with the namespace kovix renamed to kovix_baseline) side by side.

#include <cstdint>

struct ReferenceChain {
    void* kernel;
    // Kernel::processAutomated, as KMProcess calls it.
    void (*process)(void* kernel, float* left, float* right, uint32_t frames);
    void (*destroy)(void* kernel);
};

namespace kovix::bench {

// The typical master or the worst case of ReferenceChains.h at the rate.
ReferenceChain makeReferenceChain(bool worstCase, double sampleRate);

} // namespace kovix::bench
