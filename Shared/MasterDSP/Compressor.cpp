/*
 * Follows a peak envelope of the stereo pair, with separate attack and release smoothing. Its
 * level above a threshold becomes a gain reduction in dB. The smoothing coefficients come only
 * from setTimes.
 */
#include "Compressor.h"

#include "Decibels.h"

#include <algorithm>
#include <cmath>

namespace kovix::dsp {

void Compressor::setTimes(double attackMs, double releaseMs, double sampleRate) noexcept {
    // One-pole coefficient exp(-1 / frames of the time). Example: 48000 Hz and 10 ms give 480
    // frames, so exp(-1/480) ≈ 0.9979.
    attack_ = std::exp(-1.0 / (sampleRate * attackMs * 0.001));
    release_ = std::exp(-1.0 / (sampleRate * releaseMs * 0.001));
}

double Compressor::reductionDb(double left, double right, double thresholdDb,
                               double ratio) noexcept {
    const double peak = std::max(std::fabs(left), std::fabs(right));
    // A rising peak smooths with the attack coefficient, a falling one with release. The envelope
    // updates before the ratio test, so it stays continuous even while the ratio is 1.
    const double c = peak > envelope_ ? attack_ : release_;
    envelope_ = c * envelope_ + (1.0 - c) * peak;

    const double slopeRatio = std::max(ratio, 1.0);
    if (slopeRatio == 1.0) return 0.0;
    if (thresholdDb != cachedThresholdDb_) {
        cachedThresholdDb_ = thresholdDb;
        // The knee starts 3 dB below the threshold; for example, -12 dB gives 10^(-15/20) ≈ 0.178.
        // The value is cached, so pow runs only when the threshold changes.
        kneeStart_ = std::pow(10.0, (thresholdDb - 3.0) / 20.0);
    }
    if (envelope_ < kneeStart_) return 0.0;
    // The 1e-9 floor keeps the dB conversion away from zero. Inside the knee, overDb is negative.
    const double overDb = amplitudeDb(std::max(envelope_, 1e-9)) - thresholdDb;
    return compressorReductionDb(overDb, slopeRatio);
}

} // namespace kovix::dsp
