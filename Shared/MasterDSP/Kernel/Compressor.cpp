/*
 * Turns block timing and threshold into the compressor's envelope coefficients and its cached knee
 * start.
 */
#include "Compressor.h"

#include <cmath>

namespace kovix::dsp {

void Compressor::setTimes(double attackMs, double releaseMs, double sampleRate) noexcept {
    // Example: 48 kHz and 10 ms give exp(-1/480), about 0.99792.
    attack_ = std::exp(-1.0 / (sampleRate * attackMs * 0.001));
    release_ = std::exp(-1.0 / (sampleRate * releaseMs * 0.001));
}

void Compressor::setKnee(double thresholdDb) noexcept {
    cachedThresholdDb_ = thresholdDb;
    // The knee begins 3 dB below the threshold: -18 dB gives 10^(-21/20), about 0.0891.
    kneeStart_ = std::pow(10.0, (thresholdDb - 3.0) / 20.0);
}

} // namespace kovix::dsp
