/*
 * Tests KMQuantizePCM, which rounds a pair of float buffers in place onto a 16- or 24-bit grid of
 * step 2^-(bits-1). Results are clamped to between -2^(bits-1) and 2^(bits-1) - 1 steps, and it
 * optionally adds triangular dither drawn from a 64-bit xorshift. The caller owns the generator
 * state, which carries over between calls and is seeded when it is zero. Any other bit depth
 * leaves the samples and the state untouched. The tests pin rounding, clamping and NaN handling,
 * the draw order of the dither, and the dither's error statistics.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "KMEngine.h"

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Quantises one value on the left channel (right 0) without dither.
float quantised(float x, int32_t bits) {
    // Right is 0 and dither is off, so left's output depends only on x and bits. The state is
    // nonzero, so the seeding of a zero state does not apply.
    float left = x, right = 0.0f;
    uint64_t state = 1;
    KMQuantizePCM(&left, &right, 1, bits, 0, &state);
    return left;
}

TEST(Quantizer, RoundsOntoTheGridHalvesAwayFromZero) {
    struct Case {
        float input;
        int32_t bits;
        double expectedSteps;
    };
    // Example: 1.0 at 16 bits is 32768 steps and is clamped to 32767, while -1.0 fits at -32768.
    // Halves round away from zero, so 2.5 steps give 3, not 2. NaN gives 0, and infinities clamp.
    const Case cases[] = {
        {1.0f, 16, 32767},
        {-1.0f, 16, -32768},
        {0.5f / 32768, 16, 1},
        {-0.5f / 32768, 16, -1},
        {0.49f / 32768, 16, 0},
        {1.5f / 32768, 16, 2},
        {2.5f / 32768, 16, 3},
        {-2.5f / 32768, 16, -3},
        {0.25f, 16, 8192},
        {kInfinity, 16, 32767},
        {-kInfinity, 16, -32768},
        {3.0f, 16, 32767},
        {-7.5f, 16, -32768},
        {kNaN, 16, 0},
        {1e38f, 16, 32767},
        {1.0f, 24, 8388607},
        {-1.0f, 24, -8388608},
        {0.5f / 8388608, 24, 1},
        {-1.5f / 8388608, 24, -2},
        {kInfinity, 24, 8388607},
        {kNaN, 24, 0},
        {0.0f, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " at " << c.bits << " bits");
        // Dividing by the grid step means multiplying by 2^(bits-1), which is 32768 at 16 bits or
        // 8388608 at 24 bits. The product must be an exact integer count of steps.
        const double scale = std::ldexp(1.0, c.bits - 1);
        EXPECT_EQ(double(quantised(c.input, c.bits)) * scale, c.expectedSteps);
    }
}

TEST(Quantizer, EveryOutputLiesOnTheGrid) {
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> uniform(-1.2f, 1.2f);
    for (const int32_t bits : {16, 24}) {
        for (const int32_t dither : {0, 1}) {
            std::vector<float> left(5000), right(5000);
            for (size_t i = 0; i < left.size(); ++i) {
                left[i] = uniform(generator);
                // Right is scaled by 1e-4 so that values of a few steps or less are covered as
                // well as values beyond full scale.
                right[i] = uniform(generator) * 1e-4f;
            }
            uint64_t state = 0;
            KMQuantizePCM(left.data(), right.data(), uint32_t(left.size()), bits, dither, &state);
            const double scale = std::ldexp(1.0, bits - 1);
            for (const auto* channel : {&left, &right}) {
                for (const float y : *channel) {
                    const double steps = double(y) * scale;
                    ASSERT_EQ(steps, std::round(steps)) << bits << " bits, dither " << dither;
                    ASSERT_GE(steps, -scale);
                    ASSERT_LE(steps, scale - 1);
                }
            }
        }
    }
}

TEST(Quantizer, OtherBitDepthsTouchNothing) {
    for (const int32_t bits : {0, 8, 15, 20, 32, -16}) {
        float left = 0.123456f, right = kNaN;
        uint64_t state = 0;
        KMQuantizePCM(&left, &right, 1, bits, 1, &state);
        // Even a NaN right sample must come back unchanged, and a zero state must stay unseeded.
        EXPECT_EQ(left, 0.123456f) << bits;
        EXPECT_TRUE(std::isnan(right)) << bits;
        EXPECT_EQ(state, 0u) << bits;
    }
}

TEST(Quantizer, SeedsAnUnseededStateEvenWithoutFrames) {
    uint64_t state = 0;
    KMQuantizePCM(nullptr, nullptr, 0, 16, 0, &state);
    // Even with no frames, a zero state is replaced by a fixed nonzero seed. The value 42 below is
    // kept because no frame needs a draw.
    EXPECT_EQ(state, 2435012483u);
    state = 42;
    KMQuantizePCM(nullptr, nullptr, 0, 24, 1, &state);
    EXPECT_EQ(state, 42u);
}

// Marsaglia, "Xorshift RNGs" (2003): xor64 with shifts 13, 7, 17 from x = 88172645463325252
// returns 8748534153485358512, 3040900993826735515, 3453997556048239312,
// 16431732851926010853, ...
TEST(Quantizer, DitherDrawsFromMarsaglias64BitXorshift) {
    const uint64_t published[] = {8748534153485358512u, 3040900993826735515u, 3453997556048239312u,
                                  16431732851926010853u};
    // The top 53 bits of a 64-bit draw give a uniform value in [0, 1). The difference of two such
    // values is triangular on (-1, 1) steps.
    const auto uniform = [](uint64_t s) { return double(s >> 11) * std::ldexp(1.0, -53); };
    const double scale = 32768.0;
    const float inputLeft = 1000.3f / 32768, inputRight = -17.6f / 32768;

    float left = inputLeft, right = inputRight;
    uint64_t state = 88172645463325252u;
    KMQuantizePCM(&left, &right, 1, 16, 1, &state);

    // Left takes the first two draws, right the next two; the state holds the fourth output.
    const double expectedLeft = std::round(
        scale * (double(inputLeft) + (uniform(published[0]) - uniform(published[1])) / scale));
    const double expectedRight = std::round(
        scale * (double(inputRight) + (uniform(published[2]) - uniform(published[3])) / scale));
    EXPECT_EQ(double(left) * scale, expectedLeft);
    EXPECT_EQ(double(right) * scale, expectedRight);
    // Each frame uses four draws, so the state ends on the fourth output and the next call
    // continues from there.
    EXPECT_EQ(state, published[3]);
}

TEST(Quantizer, DitherContinuesAcrossCalls) {
    std::vector<float> oneLeft(64, 0.3f / 32768), oneRight(64, -0.2f / 32768);
    auto splitLeft = oneLeft, splitRight = oneRight;
    uint64_t oneState = 0, splitState = 0;
    KMQuantizePCM(oneLeft.data(), oneRight.data(), 64, 16, 1, &oneState);
    KMQuantizePCM(splitLeft.data(), splitRight.data(), 20, 16, 1, &splitState);
    KMQuantizePCM(splitLeft.data() + 20, splitRight.data() + 20, 44, 16, 1, &splitState);
    // The 20-frame call hands its state to the 44-frame call, so the split run draws the same
    // sequence as the single run.
    EXPECT_EQ(oneLeft, splitLeft);
    EXPECT_EQ(oneRight, splitRight);
    EXPECT_EQ(oneState, splitState);
}

// Triangular dither of +-1 step (variance 1/6) plus rounding (1/12) leaves an error of mean 0
// and RMS 0.5 step; with triangular dither that error power no longer depends on the input,
// so inputs on the grid (where plain rounding would leave no error) read the same.
TEST(Quantizer, TriangularDitherErrorStatistics) {
    for (const int32_t bits : {16, 24}) {
        const double scale = std::ldexp(1.0, bits - 1);
        std::mt19937 generator(bits);
        std::uniform_real_distribution<double> uniform(-0.9, 0.9);
        const size_t frames = 200000;
        std::vector<float> left(frames), right(frames);
        for (size_t i = 0; i < frames; ++i) {
            left[i] = static_cast<float>(uniform(generator));
            right[i] =
                static_cast<float>(std::round(uniform(generator) * 1000.0) / scale); // on the grid
        }
        const auto inputLeft = left, inputRight = right;
        uint64_t state = 0;
        KMQuantizePCM(left.data(), right.data(), uint32_t(frames), bits, 1, &state);

        SCOPED_TRACE(bits);
        for (const auto& [output, input, expectedRms] :
             {std::tuple{&left, &inputLeft, 0.5}, std::tuple{&right, &inputRight, 0.5}}) {
            double sum = 0.0, sumOfSquares = 0.0, largest = 0.0;
            for (size_t i = 0; i < frames; ++i) {
                const double error = (double((*output)[i]) - double((*input)[i])) * scale;
                sum += error;
                sumOfSquares += error * error;
                largest = std::max(largest, std::fabs(error));
            }
            EXPECT_NEAR(sum / frames, 0.0, 0.005);
            EXPECT_NEAR(std::sqrt(sumOfSquares / frames), expectedRms, 0.005);
            // Dither reaches at most one step and rounding adds at most half a step, so no error
            // can exceed 1.5 steps.
            EXPECT_LE(largest, 1.5);
        }
    }
}

TEST(Quantizer, DitheredNaNBecomesDitheredSilence) {
    std::vector<float> left(1000, kNaN), right(1000, 0.0f);
    uint64_t state = 0;
    // The NaN is treated as zero and then dithered, so each output lies within one step of
    // silence.
    KMQuantizePCM(left.data(), right.data(), 1000, 16, 1, &state);
    bool anyNonZero = false;
    for (const float y : left) {
        ASSERT_TRUE(std::isfinite(y));
        ASSERT_LE(std::fabs(y) * 32768.0f, 1.0f);
        anyNonZero = anyNonZero || y != 0.0f;
    }
    EXPECT_TRUE(anyNonZero); // the dither still runs
}

TEST(Quantizer, DitherNeverPassesFullScale) {
    std::vector<float> left(2000, 1.0f), right(2000, -1.0f);
    uint64_t state = 7;
    KMQuantizePCM(left.data(), right.data(), 2000, 16, 1, &state);
    for (size_t i = 0; i < left.size(); ++i) {
        // Dither on a full-scale input must still clamp to the largest code, 32767/32768, and
        // never go below -1.0.
        ASSERT_LE(left[i], 32767.0f / 32768.0f);
        ASSERT_GE(right[i], -1.0f);
    }
}

} // namespace
