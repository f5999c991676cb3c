#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "KernelTestSupport.h"

namespace kovix::test {
namespace {

// With bypass snapped to 1, audition match off and mono 0 the kernel is a pure delay line.
TEST(KernelChain, BypassIsTheInputDelayedByTheLatencyBitForBit) {
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 384000.0}) {
        auto kernel = makeKernel(rate);
        ASSERT_TRUE(kernel);
        KMSet(kernel.get(), KMBypass, 1.0f);
        // Processing settings that would change the sound if anything leaked through.
        KMSet(kernel.get(), KMInputGain, 12.0f);
        KMSet(kernel.get(), KMMakeup, 6.0f);
        KMSetMasterOptions(kernel.get(), 1, 0, 180.0f);
        KMSnapParameters(kernel.get());
        const uint32_t latency = KMLatency(kernel.get());
        EXPECT_EQ(latency, static_cast<uint32_t>(rate * 0.005));

        Stereo input(20000);
        input.left = noise(0.99, 20000, 1);
        input.right = noise(0.7, 20000, 2);
        Stereo output = input;
        processInBlocks(kernel.get(), output, 333);
        for (size_t i = 0; i < input.frames(); ++i) {
            const float expectedLeft = i < latency ? 0.0f : input.left[i - latency];
            const float expectedRight = i < latency ? 0.0f : input.right[i - latency];
            ASSERT_EQ(std::memcmp(&output.left[i], &expectedLeft, sizeof(float)), 0) << rate << " " << i;
            ASSERT_EQ(std::memcmp(&output.right[i], &expectedRight, sizeof(float)), 0) << rate << " " << i;
        }
    }
}

} // namespace
} // namespace kovix::test
