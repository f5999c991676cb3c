/*
 * Wraps a heap-allocated Kernel, set up as the worst-case or typical chain, in captureless
 * callbacks that cast the void pointer back; callers must release it through destroy.
 */
#include "ReferenceChainRunner.h"

#include "Kernel.h"
#include "ReferenceChains.h"

namespace kovix::bench {

ReferenceChain makeReferenceChain(bool worstCase, double sampleRate) {
    auto* kernel = new dsp::Kernel(sampleRate);
    if (worstCase)
        setUpWorstCase(*kernel);
    else
        setUpTypicalMaster(*kernel);
    return {kernel,
            [](void* chain, float* left, float* right, uint32_t frames) {
                static_cast<dsp::Kernel*>(chain)->processAutomated(left, right, frames);
            },
            [](void* chain) { delete static_cast<dsp::Kernel*>(chain); }};
}

} // namespace kovix::bench
