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

// Two Biquads (left, right) with shared coefficients run as one 2-lane vector: the transposed
// direct form II of Biquad.h, including its 1e-24 state flush.
struct StereoBiquad {
    BiquadCoefficients c;
    StereoLanes s1{0.0, 0.0};
    StereoLanes s2{0.0, 0.0};

    [[gnu::always_inline]] StereoLanes process(StereoLanes x) noexcept {
        const StereoLanes y = c.b0 * x + s1;
        s1 = flushTiny(c.b1 * x - c.a1 * y + s2);
        s2 = flushTiny(c.b2 * x - c.a2 * y);
        return y;
    }

    void clearState() noexcept { s1 = s2 = StereoLanes{0.0, 0.0}; }

private:
    // A predicted branch instead of a blend keeps the test off the recursion's critical path:
    // states only get this small while a filter decays into silence.
    static StereoLanes flushTiny(StereoLanes s) noexcept {
        using Bits = int64_t __attribute__((vector_size(16)));
        const StereoLanes magnitude = (StereoLanes)((Bits)s & INT64_MAX);
        const Bits tiny = magnitude < 1e-24;
#if defined(__SSE2__)
        const bool anyTiny = _mm_movemask_pd(reinterpret_cast<__m128d>(tiny)) != 0;
#else
        const bool anyTiny = (tiny[0] | tiny[1]) != 0;
#endif
        if (__builtin_expect(anyTiny, 0)) return tiny ? StereoLanes{0.0, 0.0} : s;
        return s;
    }
};

#if defined(__x86_64__)
// Four lanes of one AVX2 register.
using QuadLanes = double __attribute__((vector_size(32)));

// Two StereoBiquads that filter the same input, run as one 4-lane vector: lanes 0-1 are the
// first filter's left and right, lanes 2-3 the second's. Per-lane coefficients; the same
// scalar operations and per-lane 1e-24 flush as StereoBiquad, so results are bit-identical.
// Compiled for AVX2 only: callers choose it by a load-time CPU check.
struct QuadBiquad {
    QuadLanes b0, b1, b2, a1, a2, s1, s2;

    QuadBiquad(const StereoBiquad& first, const StereoBiquad& second) noexcept
        : b0{first.c.b0, first.c.b0, second.c.b0, second.c.b0},
          b1{first.c.b1, first.c.b1, second.c.b1, second.c.b1},
          b2{first.c.b2, first.c.b2, second.c.b2, second.c.b2},
          a1{first.c.a1, first.c.a1, second.c.a1, second.c.a1},
          a2{first.c.a2, first.c.a2, second.c.a2, second.c.a2},
          s1{first.s1[0], first.s1[1], second.s1[0], second.s1[1]},
          s2{first.s2[0], first.s2[1], second.s2[0], second.s2[1]} {}

    // Copies the states back; coefficients only for the first filter (the second's are fixed
    // while it runs here).
    void storeTo(StereoBiquad& first, StereoBiquad& second) const noexcept {
        first.c = {b0[0], b1[0], b2[0], a1[0], a2[0]};
        first.s1 = StereoLanes{s1[0], s1[1]};
        first.s2 = StereoLanes{s2[0], s2[1]};
        second.s1 = StereoLanes{s1[2], s1[3]};
        second.s2 = StereoLanes{s2[2], s2[3]};
    }

    void setFirst(const BiquadCoefficients& c) noexcept {
        b0[0] = b0[1] = c.b0;
        b1[0] = b1[1] = c.b1;
        b2[0] = b2[1] = c.b2;
        a1[0] = a1[1] = c.a1;
        a2[0] = a2[1] = c.a2;
    }

    // Vectors by reference: 32-byte vectors by value would change the ABI of portable code.

    // The output process(x, y) would give, without moving the states.
    [[gnu::target("avx2")]] inline void output(const QuadLanes& x, QuadLanes& y) const noexcept {
        y = b0 * x + s1;
    }

    [[gnu::target("avx2")]] inline void process(const QuadLanes& x, QuadLanes& y) noexcept {
        y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        flushTiny(s1);
        flushTiny(s2);
    }

private:
    [[gnu::target("avx2")]] static inline void flushTiny(QuadLanes& s) noexcept {
        using Bits = int64_t __attribute__((vector_size(32)));
        const QuadLanes magnitude = (QuadLanes)((Bits)s & INT64_MAX);
        const Bits tiny = magnitude < 1e-24;
        if (__builtin_expect(_mm256_movemask_pd(reinterpret_cast<__m256d>(tiny)) != 0, 0))
            s = tiny ? QuadLanes{0.0, 0.0, 0.0, 0.0} : s;
    }
};
#endif

} // namespace kovix::dsp
