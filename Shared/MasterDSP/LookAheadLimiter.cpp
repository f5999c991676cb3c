#include "LookAheadLimiter.h"

#include <algorithm>
#include <cmath>

namespace kovix::dsp {

namespace {

// Rounds to the 32-bit ring format; a value that overflows it (or is not finite) becomes 0.
float ringSample(double value) noexcept {
    const auto sample = static_cast<float>(value);
    return std::isfinite(sample) ? sample : 0.0f;
}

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

double LookAheadLimiter::slidingMaximum(double value, uint64_t counter) noexcept {
    constexpr uint64_t mask = StereoRing::kMask;
    while (head_ < tail_ && queueStamps_[head_ & mask] + window_ < counter) ++head_;
    while (head_ < tail_ && queueValues_[(tail_ - 1) & mask] <= value) --tail_;
    queueValues_[tail_ & mask] = value;
    queueStamps_[tail_ & mask] = counter;
    ++tail_;
    return queueValues_[head_ & mask];
}

LookAheadLimiter::Output LookAheadLimiter::process(double left, double right, uint64_t counter,
                                                   double ceilingDb) noexcept {
    const uint32_t slot = counter & StereoRing::kMask;
    const float storedLeft = ringSample(left);
    const float storedRight = ringSample(right);
    processed_.left[slot] = storedLeft;
    processed_.right[slot] = storedRight;

    const double detected = truePeak_ ? detector_.process(storedLeft, storedRight)
                                      : std::max(std::fabs(storedLeft), std::fabs(storedRight));
    const double windowMaximum = slidingMaximum(detected, counter);

    if (ceilingDb != cachedCeilingDb_ || ceilingOffsetDb_ != cachedOffsetDb_) {
        cachedCeilingDb_ = ceilingDb;
        cachedOffsetDb_ = ceilingOffsetDb_;
        ceilingLinear_ = std::pow(10.0, (ceilingDb - ceilingOffsetDb_) / 20.0);
    }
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

void LookAheadLimiter::clear(uint64_t counter) noexcept {
    processed_.clearUsed(counter);
    head_ = tail_ = 0;
    detector_.clear();
    gain_ = 1.0;
}

} // namespace kovix::dsp
