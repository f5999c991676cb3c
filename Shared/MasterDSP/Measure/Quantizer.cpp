// KMQuantizePCM: float samples onto the 16- or 24-bit integer grid, with optional TPDF dither.

#include <algorithm>
#include <cmath>

#include "KMEngine.h"

namespace {

constexpr uint64_t kUnseeded = 0;
constexpr uint64_t kSeed = 2435012483u; // 0x91235783

// Marsaglia's 64-bit xorshift (shifts 13, 7, 17).
inline uint64_t nextState(uint64_t s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// The top 53 bits as a uniform number in [0, 1).
inline double uniform(uint64_t& s) {
    s = nextState(s);
    return double(s >> 11) * 0x1.0p-53;
}

// u1 - u2: triangular on (-1, 1), in steps of the grid. Two statements fix the draw order.
inline double triangular(uint64_t& s) {
    const double u1 = uniform(s);
    const double u2 = uniform(s);
    return u1 - u2;
}

struct Grid {
    double scale, lowest, highest;

    // NaN becomes 0: handed to an integer writer it would be undefined (and clicks at full
    // scale). std::round rounds halves away from zero; the clamp also catches the infinities.
    float quantise(double x, double offsetSteps) const {
        if (std::isnan(x)) x = 0.0;
        const double step = std::round(scale * (x + offsetSteps / scale));
        return static_cast<float>(std::clamp(step, lowest, highest) / scale);
    }
};

} // namespace

extern "C" void KMQuantizePCM(float* left, float* right, uint32_t frames, int32_t bits,
                              int32_t dither, uint64_t* state) {
    if (bits != 16 && bits != 24) return;
    const double scale = std::ldexp(1.0, bits - 1);
    const Grid grid{scale, -scale, scale - 1.0};
    if (*state == kUnseeded) *state = kSeed;
    if (frames == 0) return;

    if (!dither) {
        for (uint32_t i = 0; i < frames; ++i) {
            left[i] = grid.quantise(left[i], 0.0);
            right[i] = grid.quantise(right[i], 0.0);
        }
        return;
    }
    uint64_t s = *state;
    for (uint32_t i = 0; i < frames; ++i) {
        left[i] = grid.quantise(left[i], triangular(s));
        right[i] = grid.quantise(right[i], triangular(s));
    }
    *state = s;
}
