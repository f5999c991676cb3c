#include "TruePeak.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace kovix::dsp {

namespace {

constexpr int kTaps = TruePeak::kTaps;
constexpr int kPhases = TruePeak::kPhases;

struct Rings {
    double* left;
    double* right;
    uint32_t position;
};

// Writes n frames into the doubled rings and returns the largest frame value: the larger of
// the two input magnitudes and the four interpolated phases per channel. Phase 0 interpolates
// at the sample itself (its taps are a unit impulse at tap 15), so it is the sample 15 frames
// back, scaled by its normalisation, and needs no dot product.
// Real-time path: no allocation, no locks; cloned for AVX2 and chosen once at load time.
__attribute__((target_clones("avx2", "default")))
double runFrames(const double (*reversed)[kTaps], Rings& rings, const double* left,
                 const double* right, uint32_t n) noexcept {
    const double centre = reversed[0][kTaps - 1 - 15];
    uint32_t position = rings.position;
    double blockMax = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double a = left[i];
        const double b = right[i];
        rings.left[position] = rings.left[position + kTaps] = a;
        rings.right[position] = rings.right[position + kTaps] = b;
        const double* windowLeft = rings.left + position + 1;   // oldest first
        const double* windowRight = rings.right + position + 1;

        // Four partial sums per phase and channel, one per vector lane; written as plain
        // loops over the lanes so the compiler maps them onto SSE2 or AVX2 registers.
        double sums[2][kPhases - 1][4] = {};
        for (int m = 0; m < kTaps; m += 4) {
            for (int p = 1; p < kPhases; ++p) {
                for (int lane = 0; lane < 4; ++lane) {
                    sums[0][p - 1][lane] += reversed[p][m + lane] * windowLeft[m + lane];
                    sums[1][p - 1][lane] += reversed[p][m + lane] * windowRight[m + lane];
                }
            }
        }
        double value = std::max(std::fabs(a), std::fabs(b));
        value = std::max(value, std::fabs(centre * windowLeft[kTaps - 1 - 15]));
        value = std::max(value, std::fabs(centre * windowRight[kTaps - 1 - 15]));
        for (const auto& channel : sums)
            for (const auto& lanes : channel)
                value = std::max(value, std::fabs((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])));
        blockMax = std::max(blockMax, value);
        position = (position + 1) & (kTaps - 1);
    }
    rings.position = position;
    return blockMax;
}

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

double TruePeak::process(const double* left, const double* right, uint32_t n) noexcept {
    Rings rings{historyLeft_, historyRight_, position_};
    const double blockMax = runFrames(reversed_, rings, left, right, n);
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
