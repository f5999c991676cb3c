// The design of one EQ band shape, pure and header-only so that the engine's band and the EQ
// plot share one set of formulas: the plot draws exactly what the band runs. Free of allocation,
// locks and any UI toolkit; safe on the real-time thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "BiquadCoefficients.h"

namespace kovix::dsp {

// Engine filter-kind codes of an EQ band.
enum class FilterKind : int32_t { bell = 0, highPass = 1, lowPass = 2, notch = 3 };

inline constexpr int32_t kMaxCutSections = 4;

// Frequency-dependent terms shared by the bell, notch and detector designs. The design
// frequency is limited to 0.49 x the sample rate.
struct BandGeometry {
    double cosOmega;
    double sinOmega;

    static BandGeometry of(double frequencyHz, double sampleRate) noexcept {
        const double omega =
            2.0 * std::numbers::pi * std::min(frequencyHz, 0.49 * sampleRate) / sampleRate;
        return {std::cos(omega), std::sin(omega)};
    }
};

// Cookbook peaking filter; amplitude = 10^(gain / 40).
inline BiquadCoefficients bellSection(double cosOmega, double alpha, double amplitude) noexcept {
    const double a0 = 1.0 + alpha / amplitude;
    return {(1.0 + alpha * amplitude) / a0, -2.0 * cosOmega / a0, (1.0 - alpha * amplitude) / a0,
            -2.0 * cosOmega / a0, (1.0 - alpha / amplitude) / a0};
}

inline BiquadCoefficients notchSection(double cosOmega, double alpha) noexcept {
    const double a0 = 1.0 + alpha;
    return {1.0 / a0, -2.0 * cosOmega / a0, 1.0 / a0, -2.0 * cosOmega / a0, (1.0 - alpha) / a0};
}

// Section k of `count` sections that together form a Butterworth cut of order 2 x count.
inline BiquadCoefficients cutSection(bool highPass, BandGeometry geometry, int32_t k,
                                     int32_t count) noexcept {
    const double sectionQ =
        1.0 / (2.0 * std::cos((2.0 * k + 1.0) * std::numbers::pi / (4.0 * count)));
    const double alpha = geometry.sinOmega / (2.0 * sectionQ);
    const double a0 = 1.0 + alpha;
    const double cosOmega = geometry.cosOmega;
    const double a1 = -2.0 * cosOmega / a0;
    const double a2 = (1.0 - alpha) / a0;
    if (highPass) {
        const double b0 = (1.0 + cosOmega) / 2.0 / a0;
        return {b0, -(1.0 + cosOmega) / a0, b0, a1, a2};
    }
    const double b0 = (1.0 - cosOmega) / 2.0 / a0;
    return {b0, (1.0 - cosOmega) / a0, b0, a1, a2};
}

inline double amplitudeOf(double gainDb) noexcept {
    return std::pow(10.0, gainDb / 40.0);
}

// The biquad sections of one band shape. Bell and notch use one section; high and low pass
// use 0..4 sections of 12 dB/octave.
struct BandDesign {
    BiquadCoefficients sections[kMaxCutSections];
    int32_t count = 1;

    // Exact magnitude of the whole cascade at a frequency, in dB.
    double responseDb(double frequencyHz, double sampleRate) const noexcept {
        double db = 0.0;
        for (int32_t k = 0; k < count; ++k) db += sections[k].responseDb(frequencyHz, sampleRate);
        return db;
    }

    // The magnitude an EQ plot draws, in dB: evaluated no closer to Nyquist than 0.499 x the
    // rate, each section floored at -200 dB so a notch's zero never reaches log10(0), and a
    // zero denominator never divides.
    double plotMagnitudeDb(double frequencyHz, double sampleRate) const noexcept {
        const double w =
            2.0 * std::numbers::pi * std::min(frequencyHz, 0.499 * sampleRate) / sampleRate;
        const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2.0 * w),
                     s2 = std::sin(2.0 * w);
        double db = 0.0;
        for (int32_t k = 0; k < count; ++k) {
            const BiquadCoefficients& s = sections[k];
            const double nr = s.b0 + s.b1 * c1 + s.b2 * c2, ni = s.b1 * s1 + s.b2 * s2;
            const double dr = 1.0 + s.a1 * c1 + s.a2 * c2, di = s.a1 * s1 + s.a2 * s2;
            const double power =
                std::max(1e-20, (nr * nr + ni * ni) / std::max(1e-20, dr * dr + di * di));
            db += 10.0 * std::log10(power);
        }
        return db;
    }
};

// Cookbook design of a band shape; the frequency is limited to 0.49 x the sample rate. Cuts
// ignore gain and q, the notch ignores gain.
inline BandDesign designBand(FilterKind kind, int32_t sections, double frequencyHz, double gainDb,
                             double q, double sampleRate) noexcept {
    const BandGeometry geometry = BandGeometry::of(frequencyHz, sampleRate);
    const double alpha = geometry.sinOmega / (2.0 * q);
    BandDesign design;
    switch (kind) {
        case FilterKind::bell:
            design.sections[0] = bellSection(geometry.cosOmega, alpha, amplitudeOf(gainDb));
            break;
        case FilterKind::notch:
            design.sections[0] = notchSection(geometry.cosOmega, alpha);
            break;
        case FilterKind::highPass:
        case FilterKind::lowPass:
            design.count = std::clamp(sections, 0, kMaxCutSections);
            for (int32_t k = 0; k < design.count; ++k)
                design.sections[k] =
                    cutSection(kind == FilterKind::highPass, geometry, k, design.count);
            break;
    }
    return design;
}

} // namespace kovix::dsp
