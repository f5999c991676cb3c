#pragma once

#include <algorithm>
#include <cmath>

#include "Decibels.h"

namespace kovix::dsp {

// The gain computer for a slope of 1 - 1 / ratio.
inline double kneeReductionDb(double overDb, double slope) noexcept {
    if (overDb > 3.0) return slope * overDb;
    if (overDb > -3.0) return slope * (overDb + 3.0) * (overDb + 3.0) / 12.0;
    return 0.0;
}

// Gain reduction (dB) of the compressor's gain computer for a level overDb above the
// threshold: a 6 dB soft knee centred on the threshold, then the ratio's straight line.
inline double compressorReductionDb(double overDb, double ratio) noexcept {
    return kneeReductionDb(overDb, 1.0 - 1.0 / ratio);
}

// Feed-forward compressor: peak envelope of max(|L|, |R|) with separate attack and release,
// the soft-knee gain computer and makeup. Works per sample on smoothed parameters.
class Compressor {
public:
    // Envelope coefficients exp(-1 / (rate * seconds)) for this block.
    void setTimes(double attackMs, double releaseMs, double sampleRate) noexcept;

    // Follows the frame's peak and returns the gain reduction in dB (without makeup).
    // Inline: it runs once per sample.
    double reductionDb(double left, double right, double thresholdDb, double ratio) noexcept {
        const double peak = std::max(std::fabs(left), std::fabs(right));
        const double c = peak > envelope_ ? attack_ : release_;
        envelope_ = c * envelope_ + (1.0 - c) * peak;

        const double slopeRatio = std::max(ratio, 1.0);
        if (slopeRatio == 1.0) return 0.0;
        if (thresholdDb != cachedThresholdDb_) setKnee(thresholdDb);
        if (envelope_ < kneeStart_) return 0.0;
        // The slope only when the ratio moved: a division per sample costs more than the rest.
        if (slopeRatio != cachedRatio_) {
            cachedRatio_ = slopeRatio;
            slope_ = 1.0 - 1.0 / slopeRatio;
        }
        const double overDb = amplitudeDb(std::max(envelope_, 1e-9)) - thresholdDb;
        return kneeReductionDb(overDb, slope_);
    }

    void clear() noexcept { envelope_ = 0.0; }

private:
    void setKnee(double thresholdDb) noexcept;

    double envelope_ = 0.0;
    double attack_ = 0.0;
    double release_ = 0.0;
    // Envelope below which the level sits under the knee (no logarithm needed), cached for
    // the last threshold.
    double cachedThresholdDb_ = 1.0;
    double kneeStart_ = 0.0;
    // 1 - 1 / ratio for the last ratio above 1.
    double cachedRatio_ = 1.0;
    double slope_ = 0.0;
};

} // namespace kovix::dsp
