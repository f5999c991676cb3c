// Rounding of meter readings to the precision the views show, so a reading that changes nothing
// visible compares equal to the one before it.
#pragma once

#include <cmath>

namespace kovix::readouts {

// Multiplies, rounds half away from zero and divides, each step in 32-bit arithmetic: a tie is
// decided on the float product (-0.25 gives -0.3), not on the decimal text. NaN and infinities
// pass through unchanged.
inline float roundedToStep(float value, float stepsPerUnit) noexcept {
    return std::round(value * stepsPerUnit) / stepsPerUnit;
}

inline float roundedToTenth(float value) noexcept {
    return roundedToStep(value, 10.0f);
}
inline float roundedToHundredth(float value) noexcept {
    return roundedToStep(value, 100.0f);
}

} // namespace kovix::readouts
