#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "BiquadCoefficients.h"

namespace kovix::dsp {

// Left and right of a stereo signal as the two lanes of one SSE2 register (GCC vector
// extension, so it stays portable). Lane operations are the scalar ones, so results are
// bit-identical to two Biquad objects.
using StereoLanes = double __attribute__((vector_size(16)));

namespace biquad_detail {

// The lane masks of Lanes: 64-bit integers, all bits set where a comparison holds.
template <class Lanes>
using LaneBits = decltype(Lanes{} < Lanes{});

template <class Bits>
inline bool anyLane(const Bits& mask) noexcept {
    int64_t any = 0;
    for (unsigned i = 0; i < sizeof(Bits) / sizeof(int64_t); ++i) any |= mask[i];
    return any != 0;
}
#if defined(__SSE2__)
inline bool anyLane(const LaneBits<StereoLanes>& mask) noexcept {
    return _mm_movemask_pd(reinterpret_cast<__m128d>(mask)) != 0;
}
#endif
#if defined(__x86_64__)
// Only inlines into functions compiled for AVX2 or wider.
[[gnu::target("avx2")]] inline bool anyLane(const int64_t __attribute__((vector_size(32))) &
                                            mask) noexcept {
    return _mm256_movemask_pd(reinterpret_cast<__m256d>(mask)) != 0;
}
#endif

// Biquad.h's 1e-24 flush of both states, lane by lane. A predicted branch instead of a blend
// keeps the test off the recursion's critical path: states only get this small while a filter
// decays into silence.
template <class Lanes>
[[gnu::always_inline]] inline void flushTiny(Lanes& s1, Lanes& s2) noexcept {
    using Bits = LaneBits<Lanes>;
    const Bits tiny1 = (Lanes)((Bits)s1 & INT64_MAX) < 1e-24;
    const Bits tiny2 = (Lanes)((Bits)s2 & INT64_MAX) < 1e-24;
    if (__builtin_expect(anyLane(tiny1 | tiny2), 0)) {
        s1 = tiny1 ? Lanes{} : s1;
        s2 = tiny2 ? Lanes{} : s2;
    }
}

} // namespace biquad_detail

// Two Biquads (left, right) with shared coefficients run as one 2-lane vector: the transposed
// direct form II of Biquad.h, including its 1e-24 state flush.
struct StereoBiquad {
    BiquadCoefficients c;
    StereoLanes s1{0.0, 0.0};
    StereoLanes s2{0.0, 0.0};

    [[gnu::always_inline]] StereoLanes process(StereoLanes x) noexcept {
        const StereoLanes y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        biquad_detail::flushTiny(s1, s2);
        return y;
    }

    void clearState() noexcept { s1 = s2 = StereoLanes{0.0, 0.0}; }
};

#if defined(__x86_64__)
using QuadLanes = double __attribute__((vector_size(32)));
#endif

// StereoBiquads side by side in one vector of Lanes: filter f owns lanes 2f (left) and 2f + 1
// (right) and has coefficients of its own. Lane by lane the operations of StereoBiquad, so
// results are bit-identical. Wider Lanes than StereoLanes are only used inside functions
// compiled for their instruction set (callers choose them by vectorPath()).
template <class Lanes>
struct LaneBiquad {
    static constexpr int kFilters = sizeof(Lanes) / sizeof(StereoLanes);

    Lanes b0{}, b1{}, b2{}, a1{}, a2{}, s1{}, s2{};

    void load(int filter, const StereoBiquad& from) noexcept {
        setCoefficients(filter, from.c);
        for (int channel = 0; channel < 2; ++channel) {
            s1[2 * filter + channel] = from.s1[channel];
            s2[2 * filter + channel] = from.s2[channel];
        }
    }

    void storeTo(int filter, StereoBiquad& to) const noexcept {
        const int lane = 2 * filter;
        to.c = {b0[lane], b1[lane], b2[lane], a1[lane], a2[lane]};
        to.s1 = StereoLanes{s1[lane], s1[lane + 1]};
        to.s2 = StereoLanes{s2[lane], s2[lane + 1]};
    }

    void setCoefficients(int filter, const BiquadCoefficients& c) noexcept {
        for (int lane = 2 * filter; lane < 2 * filter + 2; ++lane) {
            b0[lane] = c.b0;
            b1[lane] = c.b1;
            b2[lane] = c.b2;
            a1[lane] = c.a1;
            a2[lane] = c.a2;
        }
    }

    // Vectors by reference: 32- and 64-byte vectors by value would change the ABI of portable
    // code.

    // The output process(x, y) would give, without moving the states.
    [[gnu::always_inline]] void output(const Lanes& x, Lanes& y) const noexcept { y = b0 * x + s1; }

    [[gnu::always_inline]] void process(const Lanes& x, Lanes& y) noexcept {
        y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        biquad_detail::flushTiny(s1, s2);
    }
};

} // namespace kovix::dsp
