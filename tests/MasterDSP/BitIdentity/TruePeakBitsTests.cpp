// The true-peak detector's exact bits on every vector path and block size: the analyser and the
// exporter call it outside the kernel with block sizes of their own.

#include "TruePeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kovix::dsp {
namespace {

// One frame's value in the detector's own order of operations: four partial sums per dot
// product (sum j takes taps j, j + 4, ...) added as (s0 + s1) + (s2 + s3), magnitudes as
// compare and select, and the maxima grouped as the detector groups them. window holds the
// frame and the 31 before it per channel, oldest first.
double exactOrderFrame(const TruePeak& detector, const double (&window)[2][32]) {
    const auto magnitude = [](double v) { return v > -v ? v : -v; };
    const auto larger = [](double a, double b) { return a > b ? a : b; };
    double dots[2][4];
    for (int c = 0; c < 2; ++c) {
        for (int p = 1; p < 4; ++p) {
            double sums[4] = {};
            for (int k = 0; k < 32; ++k)
                sums[k % 4] += detector.coefficient(p, 31 - k) * window[c][k];
            dots[c][p] = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        }
        dots[c][0] = detector.coefficient(0, 15) * window[c][16];
    }
    const double zero = magnitude(0.0);
    const double largest[4] = {
        larger(larger(magnitude(dots[0][1]), magnitude(dots[1][2])), magnitude(window[0][31])),
        larger(larger(magnitude(dots[0][2]), magnitude(dots[1][3])), magnitude(window[1][31])),
        larger(larger(magnitude(dots[0][3]), zero), magnitude(dots[0][0])),
        larger(larger(magnitude(dots[1][1]), zero), magnitude(dots[1][0]))};
    return std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
}

// The vector paths measure several frames side by side and finish a block with a partial
// vector. Whatever the path (the test also runs with KOVIX_VECTOR_PATH=portable and avx2) and
// the block size, every frame value, block maximum and held maximum has the exact bits of the
// detector's order of operations, signed zeros included.
TEST(TruePeak, EveryPathAndBlockSizeGivesTheBitsOfItsOrderOfOperations) {
    // Silence of both signs, full-scale squares, noise and values whose products are subnormal.
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> left(4000), right(4000);
    for (size_t i = 0; i < left.size(); ++i) {
        switch (i / 400 % 5) {
            case 0:
                left[i] = 0.0, right[i] = -0.0;
                break;
            case 1:
                left[i] = (i / 3) % 2 ? 1.0 : -1.0, right[i] = -left[i];
                break;
            case 2:
                left[i] = uniform(generator), right[i] = uniform(generator);
                break;
            case 3:
                left[i] = 1e-300 * uniform(generator), right[i] = -0.0;
                break;
            default:
                left[i] = -0.0, right[i] = i % 2 ? 1.0 : 0.0;
                break;
        }
    }
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };

    TruePeak detector;
    double window[2][32] = {};
    double held = 0.0;
    std::vector<double> values(left.size());
    // Sizes 1 to 65 in turn, then the rest as one long block.
    for (size_t done = 0, size = 1; done < left.size(); done += size, ++size) {
        size = size > 65 ? left.size() - done : std::min(size, left.size() - done);
        const double blockMax = detector.process(left.data() + done, right.data() + done,
                                                 uint32_t(size), values.data() + done);
        double expectedMax = 0.0;
        for (size_t i = done; i < done + size; ++i) {
            for (int c = 0; c < 2; ++c) {
                std::copy(window[c] + 1, window[c] + 32, window[c]);
                window[c][31] = c == 0 ? left[i] : right[i];
            }
            const double expected = exactOrderFrame(detector, window);
            ASSERT_EQ(bits(values[i]), bits(expected)) << "frame " << i << ", block of " << size;
            expectedMax = std::max(expectedMax, expected);
        }
        ASSERT_EQ(bits(blockMax), bits(expectedMax)) << "block of " << size << " at " << done;
        held = std::max(held, expectedMax);
        ASSERT_EQ(bits(detector.heldMaximum()), bits(held));
    }
    // Flushing runs 32 frames of silence through a copy.
    for (int i = 0; i < 32; ++i) {
        for (auto& channel : window) {
            std::copy(channel + 1, channel + 32, channel);
            channel[31] = 0.0;
        }
        held = std::max(held, exactOrderFrame(detector, window));
    }
    EXPECT_EQ(bits(detector.flushedMaximum()), bits(held));
    EXPECT_TRUE(std::signbit(values[0])); // silence reads -0
    EXPECT_GE(values[500], 1.0);
}

} // namespace
} // namespace kovix::dsp
