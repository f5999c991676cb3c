#include "ShelvingEQ.h"

#include <cmath>
#include <numbers>

namespace kovix::dsp {

BiquadCoefficients designShelf(ShelfSide side, double frequencyHz, double gainDb,
                               double sampleRate) noexcept {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double omega = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const double cosOmega = std::cos(omega);
    // 2 * sqrt(A) * alpha with alpha = sin(omega) / 2 * sqrt(2) for S = 1.
    const double twoRootAAlpha = std::sin(omega) * std::sqrt(2.0 * a);
    // The high shelf is the low shelf with the sign of the (A - 1) cos terms turned round.
    const double sign = side == ShelfSide::low ? 1.0 : -1.0;
    const double b0 = a * ((a + 1.0) - sign * (a - 1.0) * cosOmega + twoRootAAlpha);
    const double b1 = sign * 2.0 * a * ((a - 1.0) - sign * (a + 1.0) * cosOmega);
    const double b2 = a * ((a + 1.0) - sign * (a - 1.0) * cosOmega - twoRootAAlpha);
    const double a0 = (a + 1.0) + sign * (a - 1.0) * cosOmega + twoRootAAlpha;
    const double a1 = -sign * 2.0 * ((a - 1.0) + sign * (a + 1.0) * cosOmega);
    const double a2 = (a + 1.0) + sign * (a - 1.0) * cosOmega - twoRootAAlpha;
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

} // namespace kovix::dsp
