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
    // Frames per call of process().
    static constexpr uint32_t kMaxFrames = 64;

    LookAheadLimiter(double sampleRate, uint32_t lookAhead) noexcept;

    // Once per block.
    void beginBlock(bool truePeak, double blendTarget) noexcept;

    // Stores n <= kMaxFrames processed frames (frame i at the ring slot of counter + i) and
    // replaces each in place by the limited frame lookAhead earlier; gain[i] receives the
    // limiter gain weighted by the blend (1 = no reduction) and ceilingDb[i] is frame i's
    // ceiling. A processed value that does not fit a 32-bit float (or is not finite) is
    // stored as 0, so nothing non-finite reaches the output or the meters.
    // Real-time: fixed arrays only.
    void process(double* left, double* right, double* gain, const double* ceilingDb,
                 uint64_t counter, uint32_t n) noexcept;

    // Clears the ring (up to counter), queue, detector and gain; the blend stays.
    void clear(uint64_t counter) noexcept;
    // Jumps the blend (and its target until the next block) to a value.
    void setBlend(double blend) noexcept { blend_ = blendTarget_ = blend; }

    uint32_t lookAhead() const noexcept { return lookAhead_; }

private:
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
    double queueValues_[StereoRing::kSize] = {};
    uint64_t queueStamps_[StereoRing::kSize] = {};
    uint64_t head_ = 0;
    uint64_t tail_ = 0;
    TruePeak detector_;
};

} // namespace kovix::dsp
