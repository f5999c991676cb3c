// KMProcess and the getters must not allocate: the counting allocator is armed only around the
// calls under test.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "KernelTestSupport.h"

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
    const AllocationCount counted = countAllocations([&] {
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
    });
    EXPECT_EQ(counted.allocations, 0);
}

} // namespace
} // namespace kovix::test
