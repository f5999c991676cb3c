// The shared output's cycle on the audio thread, with a source that is converted and one that is
// not: it allocates nothing and takes no lock.

#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "CountingSource.h"
#include "LockCounter.h"
#include "OutputMix.h"

namespace kovix::test {
namespace {

using platform::OutputMix;
using platform::OutputSource;

TEST(OutputMix, ACycleWithConversionAllocatesNothingAndTakesNoLock) {
    ToneSource converted{{1000, 44100}}, same{{440, 48000}};
    OutputSource resampled(converted.callback(), 44100, 48000);
    OutputSource direct(same.callback(), 48000, 48000);
    OutputMix mix;
    ASSERT_TRUE(mix.add(&resampled));
    ASSERT_TRUE(mix.add(&direct));
    std::vector<float> left(4096), right(4096);
    float* const channels[2] = {left.data(), right.data()};
    const auto cycles = [&] {
        for (uint32_t frames : {256u, 4096u, 17u, 1024u}) mix.render(channels, frames);
    };
    EXPECT_EQ(countAllocations(cycles).allocations, 0);
    EXPECT_EQ(countLocks(cycles), 0);
    EXPECT_GT(converted.frames, 0u);
}

} // namespace
} // namespace kovix::test
