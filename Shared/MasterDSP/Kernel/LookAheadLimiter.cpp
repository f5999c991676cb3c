#include "LookAheadLimiter.h"

#include <algorithm>
#include <cmath>

namespace kovix::dsp {

namespace {

// Queue entries compared with a new value at once.
constexpr uint64_t kCountedEntries = 4;

} // namespace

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

    // The queue ends and the smoothed values live in locals for the loop: the stamp stores
    // could otherwise alias them and force a reload every frame.
    uint64_t head = head_, tail = tail_;
    double smoothedGain = gain_, blend = blend_;
    double ceiling = ceilingLinear_;
    // The target gain follows the window maximum, which mostly holds for many frames: divide
    // only when it or the ceiling moved (detected values are never negative, so -1 forces the
    // first division).
    double dividedMaximum = -1.0, target = 1.0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t now = counter + i;
        // Sliding maximum over the window: drop what has left it, then every value the new
        // one outlasts. Both counts vary with the signal, so they are counted rather than
        // looped over entry by entry: a loop's exit branch mispredicts on nearly every frame.
        // With a fixed window at most one entry leaves per frame.
        head += (head < tail) & (queueStamps_[head & mask] + window_ < now);
        while (head < tail && queueStamps_[head & mask] + window_ < now) ++head;
        const double value = detected[i];
        for (uint64_t outlasted = kCountedEntries; outlasted == kCountedEntries;) {
            // The queue falls from head to tail, so the entries the value outlasts are the
            // newest ones: count them among the newest four that are still held.
            const uint64_t held = tail - head;
            outlasted = 0;
            for (uint64_t k = 0; k < kCountedEntries; ++k)
                outlasted += (k < held) & (queueValues_[(tail - 1 - k) & mask] <= value);
            tail -= outlasted;
        }
        queueValues_[tail & mask] = value;
        queueStamps_[tail & mask] = now;
        ++tail;
        const double windowMaximum = queueValues_[head & mask];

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

        blend += blendSmoothing_ * (blendTarget_ - blend);
        if (std::fabs(blendTarget_ - blend) < 1e-7) blend = blendTarget_;

        const uint32_t delayed = (now - lookAhead_) & mask;
        const double x0 = processed_.left[delayed];
        const double x1 = processed_.right[delayed];
        // A weighted sum, not x0 + blend * (limited - x0): far over full scale that difference
        // would round the limited sample away, letting it past the ceiling or down to silence.
        left[i] = (1.0 - blend) * x0 + blend * std::clamp(x0 * smoothedGain, -ceiling, ceiling);
        right[i] = (1.0 - blend) * x1 + blend * std::clamp(x1 * smoothedGain, -ceiling, ceiling);
        gain[i] = 1.0 + blend * (smoothedGain - 1.0);
    }
    head_ = head;
    tail_ = tail;
    gain_ = smoothedGain;
    blend_ = blend;
}

void LookAheadLimiter::clear(uint64_t counter) noexcept {
    processed_.clearUsed(counter);
    head_ = tail_ = 0;
    detector_.clear();
    gain_ = 1.0;
}

} // namespace kovix::dsp
