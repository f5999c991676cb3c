#include "TruePeak.h"
#include "VectorPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

namespace kovix::dsp {

namespace {

constexpr int kTaps = TruePeak::kTaps;

// Four doubles: one AVX2 register, or two SSE2 registers in the default build.
typedef double Vec4 __attribute__((vector_size(32)));

struct Rings {
    double* left;
    double* right;
    uint32_t position;
};

// Writes n frames into the doubled rings and returns the largest frame value (each frame's
// value also in framePeaks[i] unless it is null): the larger of
// the two input magnitudes and the four interpolated phases per channel. Phase 0 interpolates
// at the sample itself (its taps are a unit impulse at tap 15), so it is the sample 15 frames
// back, scaled by its normalisation, and needs no dot product.
// Real-time path: no allocation, no locks, no calls.
[[gnu::always_inline]] inline double runFramesBody(const double (*reversed)[kTaps], Rings& rings,
                                                   const double* left, const double* right,
                                                   uint32_t n, double* framePeaks) noexcept {
    const double centre = reversed[0][kTaps - 1 - 15];
    uint32_t position = rings.position;
    double blockMax = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double a = left[i];
        const double b = right[i];
        rings.left[position] = rings.left[position + kTaps] = a;
        rings.right[position] = rings.right[position + kTaps] = b;
        const double* windowLeft = rings.left + position + 1; // oldest first
        const double* windowRight = rings.right + position + 1;

        // Per phase and channel, four partial sums in one vector; fully unrolled so that all
        // six stay in registers. The newest four samples are gathered from scalars: a wide load
        // over the sample just stored would stall until the store reaches the cache (this
        // saves about a third of the time per frame).
        Vec4 left1{}, left2{}, left3{}, right1{}, right2{}, right3{};
#pragma GCC unroll 8
        for (int m = 0; m < kTaps; m += 4) {
            Vec4 l, r, h1, h2, h3;
            if (m + 4 < kTaps) {
                std::memcpy(&l, windowLeft + m, sizeof l);
                std::memcpy(&r, windowRight + m, sizeof r);
            } else {
                l = Vec4{windowLeft[m], windowLeft[m + 1], windowLeft[m + 2], a};
                r = Vec4{windowRight[m], windowRight[m + 1], windowRight[m + 2], b};
            }
            std::memcpy(&h1, reversed[1] + m, sizeof h1);
            std::memcpy(&h2, reversed[2] + m, sizeof h2);
            std::memcpy(&h3, reversed[3] + m, sizeof h3);
            left1 += h1 * l;
            left2 += h2 * l;
            left3 += h3 * l;
            right1 += h1 * r;
            right2 += h2 * r;
            right3 += h3 * r;
        }
        // The six dot products as (x0 + x1) + (x2 + x3) of their partial sums, summed four at a
        // time by transposing pairs of lanes, then their magnitudes compared lane by lane.
        const Vec4 zero{};
        const Vec4 pairsLeft = __builtin_shufflevector(left1, left2, 0, 4, 2, 6) +
                               __builtin_shufflevector(left1, left2, 1, 5, 3, 7);
        const Vec4 pairsMixed = __builtin_shufflevector(left3, right1, 0, 4, 2, 6) +
                                __builtin_shufflevector(left3, right1, 1, 5, 3, 7);
        const Vec4 pairsRight = __builtin_shufflevector(right2, right3, 0, 4, 2, 6) +
                                __builtin_shufflevector(right2, right3, 1, 5, 3, 7);
        const Vec4 first = __builtin_shufflevector(pairsLeft, pairsMixed, 0, 1, 4, 5) +
                           __builtin_shufflevector(pairsLeft, pairsMixed, 2, 3, 6, 7);
        const Vec4 second = __builtin_shufflevector(pairsRight, zero, 0, 1, 4, 5) +
                            __builtin_shufflevector(pairsRight, zero, 2, 3, 6, 7);
        const Vec4 others{a, b, centre * windowLeft[kTaps - 1 - 15],
                          centre * windowRight[kTaps - 1 - 15]};
        const Vec4 absFirst = first > -first ? first : -first;
        const Vec4 absSecond = second > -second ? second : -second;
        const Vec4 absOthers = others > -others ? others : -others;
        const Vec4 pairMax = absFirst > absSecond ? absFirst : absSecond;
        const Vec4 largest = pairMax > absOthers ? pairMax : absOthers;
        const double value =
            std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
        if (framePeaks) framePeaks[i] = value; // the same for every frame: a predicted branch
        blockMax = std::max(blockMax, value);
        position = (position + 1) & (kTaps - 1);
    }
    rings.position = position;
    return blockMax;
}

// The same loop compiled for AVX2 and for any target.
#if defined(__x86_64__)
__attribute__((target("avx2"))) double runFramesAvx2(const double (*reversed)[kTaps], Rings& rings,
                                                     const double* left, const double* right,
                                                     uint32_t n, double* framePeaks) noexcept {
    return runFramesBody(reversed, rings, left, right, n, framePeaks);
}
#endif

double runFramesPortable(const double (*reversed)[kTaps], Rings& rings, const double* left,
                         const double* right, uint32_t n, double* framePeaks) noexcept {
    return runFramesBody(reversed, rings, left, right, n, framePeaks);
}

using RunFrames = double (*)(const double (*)[kTaps], Rings&, const double*, const double*,
                             uint32_t, double*) noexcept;

// Chosen once when the library is loaded.
const RunFrames runFrames = [] {
#if defined(__x86_64__)
    if (vectorPath() >= VectorPath::avx2) return RunFrames{runFramesAvx2};
#endif
    return RunFrames{runFramesPortable};
}();

} // namespace

TruePeak::TruePeak() noexcept {
    for (int p = 0; p < kPhases; ++p) {
        double taps[kTaps];
        double total = 0.0;
        for (int k = 0; k < kTaps; ++k) {
            const double t = p / 4.0 + k - 15.0;
            const double x = std::numbers::pi * t;
            const double sinc = std::fabs(t) < 1e-12 ? 1.0 : std::sin(x) / x;
            const double window = 0.42 + 0.5 * std::cos(x / 16.0) + 0.08 * std::cos(2.0 * x / 16.0);
            taps[k] = sinc * window;
            total += taps[k];
        }
        for (int k = 0; k < kTaps; ++k) reversed_[p][kTaps - 1 - k] = taps[k] / total;
    }
    clear();
}

double TruePeak::process(double left, double right) noexcept {
    return process(&left, &right, 1);
}

double TruePeak::process(const double* left, const double* right, uint32_t n,
                         double* framePeaks) noexcept {
    Rings rings{historyLeft_, historyRight_, position_};
    const double blockMax = runFrames(reversed_, rings, left, right, n, framePeaks);
    position_ = rings.position;
    held_ = std::max(held_, blockMax);
    return blockMax;
}

double TruePeak::flushedMaximum() const noexcept {
    TruePeak copy = *this;
    const double silence[kTaps] = {};
    copy.process(silence, silence, kTaps);
    return copy.held_;
}

void TruePeak::clear() noexcept {
    std::fill(std::begin(historyLeft_), std::end(historyLeft_), 0.0);
    std::fill(std::begin(historyRight_), std::end(historyRight_), 0.0);
    position_ = 0;
    held_ = 0.0;
}

} // namespace kovix::dsp
