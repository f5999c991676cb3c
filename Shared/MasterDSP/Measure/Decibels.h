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

// log2 of a positive normal number from its unbiased exponent, its mantissa in [1, 2) and the
// table entries of the mantissa's interval. V is double or a vector of doubles: lane by lane
// the same operations.
template <class V>
inline V log2Parts(V exponent, V mantissa, V inverseCentre, V log2Centre) noexcept {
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
    const auto biasedExponent = static_cast<int>(bits >> 52);
    if (biasedExponent == 0 || biasedExponent >= 0x7ff) return std::log2(x);
    const auto& table = decibels_detail::log2Table;
    const auto index = static_cast<int>((bits >> 45) & 127);
    const double mantissa =
        std::bit_cast<double>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
    return decibels_detail::log2Parts(double(biasedExponent - 1023), mantissa,
                                      table.inverseCentre[index], table.log2Centre[index]);
}

// fastLog2 of every lane of a GCC vector of doubles into y, the lanes' parts computed at once.
// False, with y untouched, when a lane is not a positive normal number: the caller then takes
// the lanes one by one.
template <class V>
inline bool fastLog2Lanes(V x, V& y) noexcept {
    using Bits = decltype(x < x); // 64-bit signed lanes
    constexpr int kLanes = sizeof(V) / sizeof(double);
    const Bits bits = (Bits)x;
    const Bits biasedExponent = (bits >> 52) & 0xfff;
    const Bits special = (biasedExponent == 0) | (biasedExponent >= 0x7ff);
    for (int lane = 0; lane < kLanes; ++lane)
        if (special[lane]) return false;
    const auto& table = decibels_detail::log2Table;
    V exponent, inverseCentre, log2Centre;
    for (int lane = 0; lane < kLanes; ++lane) {
        const auto index = static_cast<int>((bits[lane] >> 45) & 127);
        exponent[lane] = double(static_cast<int>(biasedExponent[lane]) - 1023);
        inverseCentre[lane] = table.inverseCentre[index];
        log2Centre[lane] = table.log2Centre[index];
    }
    const V mantissa = (V)((bits & 0x000fffffffffffffll) | 0x3ff0000000000000ll);
    y = decibels_detail::log2Parts(exponent, mantissa, inverseCentre, log2Centre);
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
