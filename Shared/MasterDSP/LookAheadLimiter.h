#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "StereoRing.h"
#include "TruePeak.h"

namespace kovix::dsp {

// Look-ahead peak limiter: the processed signal waits lookAhead frames in a ring while a
// sliding maximum over the window ahead sets the gain (instant attack, 100 ms release), so
// the gain has fallen before a peak leaves; a final clamp bounds the output at the ceiling.
// In true-peak mode the detector sees 4x interpolated peaks and the ceiling sits 0.3 dB lower.
// A blend fades the whole stage in (Master) or out (Stem) instead of switching.
class LookAheadLimiter {
public:
    struct Output {
        double left, right;
        double gain; // limiter gain weighted by the blend (1 = no reduction)
    };

    LookAheadLimiter(double sampleRate, uint32_t lookAhead) noexcept;

    // Once per block.
    void beginBlock(bool truePeak, double blendTarget) noexcept;

    // Stores the processed frame at the ring slot of counter and returns the limited frame
    // of counter - lookAhead. A processed value that does not fit a 32-bit float (or is not
    // finite) is stored as 0, so nothing non-finite reaches the output or the meters.
    // Real-time: fixed arrays only.
    Output process(double left, double right, uint64_t counter, double ceilingDb) noexcept;

    // Clears the ring (up to counter), queue, detector and gain; the blend stays.
    void clear(uint64_t counter) noexcept;
    // Jumps the blend (and its target until the next block) to a value.
    void setBlend(double blend) noexcept { blend_ = blendTarget_ = blend; }

    uint32_t lookAhead() const noexcept { return lookAhead_; }

private:
    double slidingMaximum(double value, uint64_t counter) noexcept;
    void setCeiling(double ceilingDb) noexcept;

    // Rounds to the 32-bit ring format; a value that overflows it (or is not finite) becomes 0.
    static float ringSample(double value) noexcept {
        const auto sample = static_cast<float>(value);
        return std::isfinite(sample) ? sample : 0.0f;
    }

    uint32_t lookAhead_;
    uint32_t window_;
    double releaseCoefficient_;
    double blendSmoothing_;
    double ceilingOffsetDb_ = 0.3;
    bool truePeak_ = true;
    double gain_ = 1.0;
    double blend_ = 1.0;
    double blendTarget_ = 1.0;
    double cachedCeilingDb_ = 1.0;
    double cachedOffsetDb_ = -1.0;
    double ceilingLinear_ = 1.0;
    StereoRing processed_;
    // Monotone queue of (value, stamp): the window maximum in amortised constant time. Never
    // holds more than window + 1 <= 1953 entries, so the fixed 4096 slots suffice.
    double queueValues_[StereoRing::kSize];
    uint64_t queueStamps_[StereoRing::kSize];
    uint64_t head_ = 0;
    uint64_t tail_ = 0;
    TruePeak detector_;
};

// Per-sample paths, inline so the kernel's sample loop does not pay for calls.

inline double LookAheadLimiter::slidingMaximum(double value, uint64_t counter) noexcept {
    constexpr uint64_t mask = StereoRing::kMask;
    while (head_ < tail_ && queueStamps_[head_ & mask] + window_ < counter) ++head_;
    while (head_ < tail_ && queueValues_[(tail_ - 1) & mask] <= value) --tail_;
    queueValues_[tail_ & mask] = value;
    queueStamps_[tail_ & mask] = counter;
    ++tail_;
    return queueValues_[head_ & mask];
}

inline LookAheadLimiter::Output LookAheadLimiter::process(double left, double right,
                                                          uint64_t counter,
                                                          double ceilingDb) noexcept {
    const uint32_t slot = counter & StereoRing::kMask;
    const float storedLeft = ringSample(left);
    const float storedRight = ringSample(right);
    processed_.left[slot] = storedLeft;
    processed_.right[slot] = storedRight;

    const double detected = truePeak_ ? detector_.process(storedLeft, storedRight)
                                      : std::max(std::fabs(storedLeft), std::fabs(storedRight));
    const double windowMaximum = slidingMaximum(detected, counter);

    if (ceilingDb != cachedCeilingDb_ || ceilingOffsetDb_ != cachedOffsetDb_) setCeiling(ceilingDb);
    const double ceiling = ceilingLinear_;
    const double target = std::min(ceiling / std::max(windowMaximum, 1e-12), 1.0);
    gain_ = target < gain_ ? target
                           : releaseCoefficient_ * gain_ + (1.0 - releaseCoefficient_) * target;

    blend_ += blendSmoothing_ * (blendTarget_ - blend_);
    if (std::fabs(blendTarget_ - blend_) < 1e-7) blend_ = blendTarget_;

    const uint32_t delayed = (counter - lookAhead_) & StereoRing::kMask;
    const double x0 = processed_.left[delayed];
    const double x1 = processed_.right[delayed];
    return {x0 + blend_ * (std::clamp(x0 * gain_, -ceiling, ceiling) - x0),
            x1 + blend_ * (std::clamp(x1 * gain_, -ceiling, ceiling) - x1),
            1.0 + blend_ * (gain_ - 1.0)};
}

} // namespace kovix::dsp
