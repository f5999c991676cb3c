/*
 * Holds the limiter's setup outside the per-sample path: the constructor turns the rate into a 100
 * ms release and a 15 ms blend coefficient, and beginBlock switches detector, window and ceiling
 * offset for each block.
 */
#include "LookAheadLimiter.h"

#include <algorithm>
#include <cmath>

namespace kovix::dsp {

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
    // Caching the offset as well makes process() recompute the linear ceiling when only the
    // true-peak mode changes.
    cachedOffsetDb_ = ceilingOffsetDb_;
    ceilingLinear_ = std::pow(10.0, (ceilingDb - ceilingOffsetDb_) / 20.0);
}

void LookAheadLimiter::clear(uint64_t counter) noexcept {
    processed_.clearUsed(counter);
    head_ = tail_ = 0;
    detector_.clear();
    gain_ = 1.0;
}

} // namespace kovix::dsp
