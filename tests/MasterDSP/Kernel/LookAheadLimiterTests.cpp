#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "LookAheadLimiter.h"

namespace kovix::test {
namespace {

// The limiter's output must not depend on how a block is cut into calls: the window maximum's
// queue, the detector's history, the gain's release and a blend on its way to its target all
// carry across calls, and a call of one frame must give the bits of a call of 64.
TEST(LookAheadLimiter, OutputDoesNotDependOnTheCallLengths) {
    constexpr uint32_t kFrames = 60000, kBlock = 500;
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal(0.0, 0.6);
    std::vector<double> left(kFrames), right(kFrames), ceilingDb(kFrames, -1.0);
    for (uint32_t i = 0; i < kFrames; ++i) {
        left[i] = normal(random);
        right[i] = normal(random);
    }
    auto render = [&](uint32_t callLength) {
        auto limiter = std::make_unique<dsp::LookAheadLimiter>(48000.0, 240);
        std::vector<double> out(3 * kFrames);
        for (uint32_t start = 0; start < kFrames; start += kBlock) {
            // Fades out and in, each long enough to arrive, with the detector switching modes.
            limiter->beginBlock((start / kBlock) % 3 != 1, (start / kBlock / 30) % 2 ? 0.0 : 1.0);
            for (uint32_t done = start; done < start + kBlock; done += callLength) {
                const uint32_t n = std::min(callLength, start + kBlock - done);
                std::copy_n(left.data() + done, n, out.data() + done);
                std::copy_n(right.data() + done, n, out.data() + kFrames + done);
                limiter->process(out.data() + done, out.data() + kFrames + done,
                                 out.data() + 2 * kFrames + done, ceilingDb.data() + done, done, n);
            }
        }
        return out;
    };
    const std::vector<double> reference = render(dsp::LookAheadLimiter::kMaxFrames);
    for (uint32_t callLength : {1u, 7u, 33u}) {
        const std::vector<double> out = render(callLength);
        for (uint32_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(reference[i]))
                << "call length " << callLength << ", value " << i;
    }
}

} // namespace
} // namespace kovix::test
