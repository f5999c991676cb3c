#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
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

} // namespace kovix::dsp
