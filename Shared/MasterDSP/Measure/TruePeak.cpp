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
constexpr int kHistory = TruePeak::kHistory;

// Consecutive frames, one per lane: two in an SSE2 or NEON register, four in an AVX2 register,
// eight in an AVX-512 register.
typedef double Frames2 __attribute__((vector_size(16)));
typedef double Frames4 __attribute__((vector_size(32)));
typedef double Frames8 __attribute__((vector_size(64)));

// The helpers take vectors by reference: a vector passed by value would follow a different
// ABI in each path.
template <class Frames>
[[gnu::always_inline]] inline void load(Frames& v, const double* at) noexcept {
    std::memcpy(&v, at, sizeof v);
}

// The samples of one tap, loaded once for all three phases: GCC would otherwise fold the load
// into each phase's multiplication, three loads instead of one, most of them across a cache
// line (a third more time per frame on AVX-512). The empty statement hides where the value came
// from; Clang checks its register class against the template's own (portable) target, so it
// only gets it from GCC.
template <class Frames>
[[gnu::always_inline]] inline void loadTap(Frames& v, const double* at) noexcept {
    load(v, at);
#if defined(__x86_64__) && !defined(__clang__)
    asm("" : "+v"(v));
#endif
}

// Phases 1-3 of kChannels channels at consecutive frames. samples[c][i] is the oldest sample
// of the window of lane i's frame in channel c. Each dot product is built as four partial sums
// (sum j takes taps j, j + 4, ... in order) added as (s0 + s1) + (s2 + s3), the same for every
// lane width.
template <int kChannels, class Frames>
[[gnu::always_inline]] inline void interpolate(const double (*reversed)[kTaps],
                                               const double* const* samples,
                                               Frames (*dots)[3]) noexcept {
    // Rolled over groups of four taps: fully unrolled, GCC computes one partial sum after
    // another and runs out of registers.
    Frames sums[kChannels][3][4] = {};
#pragma GCC unroll 1
    for (int m = 0; m < kTaps; m += 4) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            for (int c = 0; c < kChannels; ++c) {
                Frames x;
                loadTap(x, samples[c] + m + j);
                sums[c][0][j] += reversed[1][m + j] * x;
                sums[c][1][j] += reversed[2][m + j] * x;
                sums[c][2][j] += reversed[3][m + j] * x;
            }
        }
    }
    for (int c = 0; c < kChannels; ++c)
        for (int p = 0; p < 3; ++p)
            dots[c][p] = (sums[c][p][0] + sums[c][p][1]) + (sums[c][p][2] + sums[c][p][3]);
}

// Measures count frames stored after kHistory frames of history in each channel, one vector of
// frames at a time, one frame per lane: no lane depends on another, so every width gives the
// same bits. A frame's value is the largest of the two input magnitudes and the four
// interpolated phases per channel, compared in a fixed grouping so signed zeros come out the
// same every time. Phase 0 interpolates at the sample itself (its taps are a unit impulse at
// tap 15), so it is the sample 15 frames back, scaled by its normalisation, and needs no dot
// product. The lanes of a last, partial vector read stale frames beyond count and are dropped.
// Returns the largest frame value: a running maximum that starts at +0 and takes a value only
// when it is strictly larger ends at the same bits in any order of frames, so each lane keeps
// its own. Real-time path: no allocation, no locks, no calls.
template <class Frames>
[[gnu::always_inline]] inline double runFramesBody(const double (*reversed)[kTaps],
                                                   const double* left, const double* right,
                                                   uint32_t count, double* framePeaks) noexcept {
    const double centre = reversed[0][kTaps - 1 - 15];
    constexpr uint32_t lanes = sizeof(Frames) / sizeof(double);
    const Frames zero{};
    Frames blockMax{};
    double tailMax = 0.0;
    for (uint32_t first = 0; first < count; first += lanes) {
        // AVX-512 has the registers for both channels' 24 partial sums, so each broadcast tap
        // serves both; narrower paths take one channel at a time.
        constexpr int channelsPerSweep = sizeof(Frames) == 64 ? 2 : 1;
        const double* const samples[2] = {left + kHistory + first - (kTaps - 1),
                                          right + kHistory + first - (kTaps - 1)};
        Frames dots[2][3];
#pragma GCC unroll 2
        for (int c = 0; c < 2; c += channelsPerSweep)
            interpolate<channelsPerSweep>(reversed, samples + c, dots + c);
        const auto& dotsLeft = dots[0];
        const auto& dotsRight = dots[1];
        Frames a, b, delayedLeft, delayedRight;
        load(a, left + kHistory + first);
        load(b, right + kHistory + first);
        load(delayedLeft, left + kHistory + first - 15);
        load(delayedRight, right + kHistory + first - 15);
        // Four groups of three magnitudes, each reduced to the first, unless the second is
        // strictly larger, and then that, unless the third is. Magnitudes are compare and
        // select, so +0 becomes -0 (and -0 becomes +0): levels keep the signed zeros they
        // always had.
        Frames candidates[4][3] = {{dotsLeft[0], dotsRight[1], a},
                                   {dotsLeft[1], dotsRight[2], b},
                                   {dotsLeft[2], zero, centre * delayedLeft},
                                   {dotsRight[0], zero, centre * delayedRight}};
        Frames largest[4];
        for (int g = 0; g < 4; ++g) {
            for (Frames& v : candidates[g]) v = v > -v ? v : -v;
            const Frames pair =
                candidates[g][0] > candidates[g][1] ? candidates[g][0] : candidates[g][1];
            largest[g] = pair > candidates[g][2] ? pair : candidates[g][2];
        }
        // std::max(x, y) keeps x unless y is strictly larger.
        const Frames pairs01 = largest[0] < largest[1] ? largest[1] : largest[0];
        const Frames pairs23 = largest[2] < largest[3] ? largest[3] : largest[2];
        const Frames value = pairs01 < pairs23 ? pairs23 : pairs01;
        if (count - first >= lanes) {
            if (framePeaks) std::memcpy(framePeaks + first, &value, sizeof value);
            blockMax = blockMax < value ? value : blockMax;
        } else {
            double values[lanes];
            std::memcpy(values, &value, sizeof value);
            for (uint32_t i = 0; i < count - first; ++i) {
                if (framePeaks) framePeaks[first + i] = values[i];
                tailMax = std::max(tailMax, values[i]);
            }
        }
    }
    double laneMaxima[lanes];
    std::memcpy(laneMaxima, &blockMax, sizeof blockMax);
    for (const double laneMax : laneMaxima) tailMax = std::max(tailMax, laneMax);
    return tailMax;
}

// The same loop compiled for AVX-512, AVX2 and any target.
#if defined(__x86_64__)
[[gnu::target("avx512f,avx512vl,avx512dq")]] double runFramesAvx512(const double (*reversed)[kTaps],
                                                                    const double* left,
                                                                    const double* right,
                                                                    uint32_t count,
                                                                    double* framePeaks) noexcept {
    return runFramesBody<Frames8>(reversed, left, right, count, framePeaks);
}

[[gnu::target("avx2")]] double runFramesAvx2(const double (*reversed)[kTaps], const double* left,
                                             const double* right, uint32_t count,
                                             double* framePeaks) noexcept {
    return runFramesBody<Frames4>(reversed, left, right, count, framePeaks);
}
#endif

double runFramesPortable(const double (*reversed)[kTaps], const double* left, const double* right,
                         uint32_t count, double* framePeaks) noexcept {
    return runFramesBody<Frames2>(reversed, left, right, count, framePeaks);
}

using RunFrames = double (*)(const double (*)[kTaps], const double*, const double*, uint32_t,
                             double*) noexcept;

// Chosen by the first TruePeak constructed, never on the audio thread.
RunFrames runFrames() noexcept {
    static const RunFrames chosen = [] {
#if defined(__x86_64__)
        if (vectorPath() >= VectorPath::avx512) return RunFrames{runFramesAvx512};
        if (vectorPath() >= VectorPath::avx2) return RunFrames{runFramesAvx2};
#endif
        return RunFrames{runFramesPortable};
    }();
    return chosen;
}

} // namespace

TruePeak::TruePeak() noexcept {
    runFrames();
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
    double blockMax = 0.0;
    for (uint32_t done = 0; done < n;) {
        const uint32_t count = std::min<uint32_t>(n - done, kPass);
        std::copy_n(left + done, count, left_ + kHistory);
        std::copy_n(right + done, count, right_ + kHistory);
        blockMax = std::max(blockMax, runFrames()(reversed_, left_, right_, count,
                                                  framePeaks ? framePeaks + done : nullptr));
        std::copy_n(left_ + count, kHistory, left_);
        std::copy_n(right_ + count, kHistory, right_);
        done += count;
    }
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
    std::fill(std::begin(left_), std::end(left_), 0.0);
    std::fill(std::begin(right_), std::end(right_), 0.0);
    held_ = 0.0;
}

} // namespace kovix::dsp
