#include "LookAheadLimiter.h"

#include <algorithm>
#include <cmath>

namespace kovix::dsp {

void WindowMaximum::completeRun(uint64_t start) noexcept {
    // Runs are aligned, so a run never wraps around the ring.
    const uint64_t first = start & StereoRing::kMask;
    double maximum = 0.0;
    for (uint64_t k = kRun; k-- > 0;) {
        maximum = std::max(maximum, values_[first + k]);
        suffixMaxima_[first + k] = maximum;
    }
}

void WindowMaximum::process(double* values, uint64_t counter, uint32_t n,
                            uint32_t window) noexcept {
    constexpr uint64_t mask = StereoRing::kMask;
    if (!started_) {
        started_ = true;
        lowest_ = runStart_ = counter;
        runMaximum_ = 0.0;
        // A key no query has (it needs betweenFrom_ < betweenTo_): nothing cached survives.
        betweenFrom_ = betweenTo_ = counter;
    }
    uint64_t lowest = lowest_, runStart = runStart_;
    double runMaximum = runMaximum_;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t now = counter + i;
        if ((now & (kRun - 1)) == 0) {
            runStart = now;
            runMaximum = 0.0;
        }
        const double value = values[i];
        values_[now & mask] = value;
        runMaximum = std::max(runMaximum, value);
        if (now > lowest + window) lowest = now - window;
        double maximum = runMaximum;
        if (lowest < runStart) {
            const uint64_t from = lowest & ~(kRun - 1);
            if (from != betweenFrom_ || runStart != betweenTo_) {
                betweenFrom_ = from;
                betweenTo_ = runStart;
                betweenMaximum_ = 0.0;
                for (uint64_t start = from + kRun; start < runStart; start += kRun)
                    betweenMaximum_ = std::max(betweenMaximum_, suffixMaxima_[start & mask]);
            }
            maximum = std::max(std::max(suffixMaxima_[lowest & mask], betweenMaximum_), maximum);
        } else if (lowest > runStart) {
            // A window shorter than a run: it is searched.
            maximum = value;
            for (uint64_t frame = lowest; frame < now; ++frame)
                maximum = std::max(maximum, values_[frame & mask]);
        }
        if ((now & (kRun - 1)) == kRun - 1) completeRun(now - (kRun - 1));
        values[i] = maximum;
    }
    lowest_ = lowest;
    runStart_ = runStart;
    runMaximum_ = runMaximum;
}

LookAheadLimiter::LookAheadLimiter(double sampleRate, uint32_t lookAhead) noexcept
    : lookAhead_(lookAhead),
      window_(lookAhead + 32),
      releaseCoefficient_(std::exp(-1.0 / (0.1 * sampleRate))),
      blendSmoothing_(1.0 - std::exp(-1.0 / (0.015 * sampleRate))) {}

void LookAheadLimiter::beginBlock(bool truePeak, double blendTarget) noexcept {
    truePeak_ = truePeak;
    window_ = truePeak ? lookAhead_ + 32 : lookAhead_;
    ceilingOffsetDb_ = truePeak ? 0.3 : 0.0;
    blendTarget_ = blendTarget;
}

void LookAheadLimiter::setCeiling(double ceilingDb) noexcept {
    cachedCeilingDb_ = ceilingDb;
    cachedOffsetDb_ = ceilingOffsetDb_;
    ceilingLinear_ = std::pow(10.0, (ceilingDb - ceilingOffsetDb_) / 20.0);
}

void LookAheadLimiter::process(double* left, double* right, double* gain, const double* ceilingDb,
                               uint64_t counter, uint32_t n) noexcept {
    // Real-time path: fixed-size locals and members only; nothing here may allocate, lock or
    // call into the system.
    constexpr uint64_t mask = StereoRing::kMask;
    double storedLeft[kMaxFrames], storedRight[kMaxFrames], detected[kMaxFrames];
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t slot = (counter + i) & mask;
        const float l = ringSample(left[i]);
        const float r = ringSample(right[i]);
        processed_.left[slot] = l;
        processed_.right[slot] = r;
        storedLeft[i] = l;
        storedRight[i] = r;
    }
    // The detector sees the stored signal, which does not depend on the gain: one block call
    // instead of one per frame.
    if (truePeak_) {
        detector_.process(storedLeft, storedRight, n, detected);
    } else {
        for (uint32_t i = 0; i < n; ++i)
            detected[i] = std::max(std::fabs(storedLeft[i]), std::fabs(storedRight[i]));
    }

    windowMaximum_.process(detected, counter, n, window_);

    double smoothedGain = gain_, blend = blend_;
    // A blend at its (finite) target stays there exactly: the step adds zero and the snap sets
    // the target. Skipping the step takes its latency off every frame's path.
    const bool blendSettled = blend == blendTarget_ && std::isfinite(blendTarget_);
    if (blendSettled) blend = blendTarget_;
    double ceiling = ceilingLinear_;
    // The target gain follows the window maximum, which mostly holds for many frames: divide
    // only when it or the ceiling moved (detected values are never negative, so -1 forces the
    // first division).
    double dividedMaximum = -1.0, target = 1.0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t now = counter + i;
        const double windowMaximum = detected[i];

        if (ceilingDb[i] != cachedCeilingDb_ || ceilingOffsetDb_ != cachedOffsetDb_) {
            setCeiling(ceilingDb[i]);
            ceiling = ceilingLinear_;
            dividedMaximum = -1.0;
        }
        if (windowMaximum != dividedMaximum) {
            dividedMaximum = windowMaximum;
            target = std::min(ceiling / std::max(windowMaximum, 1e-12), 1.0);
        }
        smoothedGain = target < smoothedGain ? target
                                             : releaseCoefficient_ * smoothedGain +
                                                   (1.0 - releaseCoefficient_) * target;

        if (!blendSettled) {
            blend += blendSmoothing_ * (blendTarget_ - blend);
            if (std::fabs(blendTarget_ - blend) < 1e-7) blend = blendTarget_;
        }

        const uint32_t delayed = (now - lookAhead_) & mask;
        const double x0 = processed_.left[delayed];
        const double x1 = processed_.right[delayed];
        // A weighted sum, not x0 + blend * (limited - x0): far over full scale that difference
        // would round the limited sample away, letting it past the ceiling or down to silence.
        left[i] = (1.0 - blend) * x0 + blend * std::clamp(x0 * smoothedGain, -ceiling, ceiling);
        right[i] = (1.0 - blend) * x1 + blend * std::clamp(x1 * smoothedGain, -ceiling, ceiling);
        gain[i] = 1.0 + blend * (smoothedGain - 1.0);
    }
    gain_ = smoothedGain;
    blend_ = blend;
}

void LookAheadLimiter::clear(uint64_t counter) noexcept {
    processed_.clearUsed(counter);
    windowMaximum_.clear();
    detector_.clear();
    gain_ = 1.0;
}

} // namespace kovix::dsp
