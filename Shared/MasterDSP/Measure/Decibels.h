#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kovix::dsp {

// Inline, table-driven logarithm for the per-sample level computations (compressor, dynamic
// bells): within a few units in the last place of std::log2, and unlike a libm call it
// overlaps with the filters around it. Fixed tables built at load time: safe on the audio
// thread.
namespace decibels_detail {

struct Log2Table {
    static constexpr int kEntries = 128;
    double log2Centre[kEntries];    // log2(c) for c = 1 + (i + 0.5) / 128
    double inverseCentre[kEntries]; // 1 / c

    Log2Table() noexcept {
        for (int i = 0; i < kEntries; ++i) {
            const double centre = 1.0 + (i + 0.5) / kEntries;
            log2Centre[i] = std::log2(centre);
            inverseCentre[i] = 1.0 / centre;
        }
    }
};

inline const Log2Table log2Table;

// What the series for log2(x) takes from a table: x's unbiased exponent and the entries of its
// mantissa's interval. False when x (as bits) is not a positive normal number.
struct Log2Inputs {
    double exponent, inverseCentre, log2Centre;
};
inline bool log2Inputs(uint64_t bits, Log2Inputs& in) noexcept {
    const auto biasedExponent = static_cast<int>(bits >> 52);
    if (biasedExponent == 0 || biasedExponent >= 0x7ff) return false;
    const auto index = static_cast<int>((bits >> 45) & 127);
    in.exponent = double(biasedExponent - 1023);
    in.inverseCentre = log2Table.inverseCentre[index];
    in.log2Centre = log2Table.log2Centre[index];
    return true;
}

// The bits of x's mantissa in [1, 2), for one value or the lanes of a vector.
template <class Bits>
inline Bits mantissaBits(Bits bits) noexcept {
    return (bits & 0x000fffffffffffffll) | 0x3ff0000000000000ll;
}

// log2 from Log2Inputs and the mantissa. V is double or a vector of doubles: lane by lane the
// same operations.
template <class V>
inline V log2Series(V exponent, V mantissa, V inverseCentre, V log2Centre) noexcept {
    // |r| <= 1/256: seven terms of log1p reach double precision.
    const V r = mantissa * inverseCentre - 1.0;
    const V series =
        r - r * r * (0.5 - r * (1.0 / 3.0 - r * (0.25 - r * (0.2 - r * (1.0 / 6.0 - r / 7.0)))));
    return exponent + log2Centre + series * std::numbers::log2e;
}

} // namespace decibels_detail

// log2(x); libm handles what is not a positive normal number.
inline double fastLog2(double x) noexcept {
    const auto bits = std::bit_cast<uint64_t>(x);
    decibels_detail::Log2Inputs in;
    if (!decibels_detail::log2Inputs(bits, in)) return std::log2(x);
    const double mantissa = std::bit_cast<double>(decibels_detail::mantissaBits(bits));
    return decibels_detail::log2Series(in.exponent, mantissa, in.inverseCentre, in.log2Centre);
}

// fastLog2 of every lane of a GCC vector of doubles into y, one series for all lanes. False,
// with y untouched, when a lane is not a positive normal number: the caller then takes the
// lanes one by one.
template <class V>
inline bool fastLog2Lanes(V x, V& y) noexcept {
    using Bits = decltype(x < x); // 64-bit lanes
    V exponent, inverseCentre, log2Centre;
    for (unsigned lane = 0; lane < sizeof(V) / sizeof(double); ++lane) {
        decibels_detail::Log2Inputs in;
        if (!decibels_detail::log2Inputs(std::bit_cast<uint64_t>(x[lane]), in)) return false;
        exponent[lane] = in.exponent;
        inverseCentre[lane] = in.inverseCentre;
        log2Centre[lane] = in.log2Centre;
    }
    const V mantissa = (V)decibels_detail::mantissaBits((Bits)x);
    y = decibels_detail::log2Series(exponent, mantissa, inverseCentre, log2Centre);
    return true;
}

// 10 log10(power): the level of a power in dB.
inline constexpr double kDbPerPowerLog2 = 10.0 * std::numbers::ln2 / std::numbers::ln10;
inline double powerDb(double power) noexcept {
    return fastLog2(power) * kDbPerPowerLog2;
}

// 20 log10(amplitude): the level of an amplitude in dB.
inline double amplitudeDb(double amplitude) noexcept {
    return fastLog2(amplitude) * (20.0 * std::numbers::ln2 / std::numbers::ln10);
}

// The level of an amplitude in dB as the meters and analyses report it: exact, and floored at
// 1e-9 so silence reads -180 dB, the "not measured" value.
inline double levelDb(double amplitude) noexcept {
    return 20.0 * std::log10(std::max(amplitude, 1e-9));
}

} // namespace kovix::dsp
