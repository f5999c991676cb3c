#pragma once

#include <cmath>
#include <complex>
#include <numbers>

#include "Biquad.h"

namespace kovix::dsp {

// Normalised biquad coefficients (a0 = 1); the default is the identity.
struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    // The same coefficients on a scalar Biquad (states untouched).
    void applyTo(Biquad& biquad) const noexcept { biquad.setCoefficients(b0, b1, b2, a1, a2); }

    // Exact magnitude of the transfer function at a frequency, in dB; what an EQ plot draws.
    double responseDb(double frequencyHz, double sampleRate) const noexcept {
        const double omega = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
        const std::complex<double> z1 = std::polar(1.0, -omega);
        const std::complex<double> z2 = z1 * z1;
        const std::complex<double> h = (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
        return 20.0 * std::log10(std::max(std::abs(h), 1e-9));
    }
};

} // namespace kovix::dsp
