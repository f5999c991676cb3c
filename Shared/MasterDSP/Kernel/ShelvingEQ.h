#pragma once

#include "BiquadCoefficients.h"

namespace kovix::dsp {

// The chain's two fixed shelves: audio-EQ-cookbook shelving filters with slope S = 1.
inline constexpr double kLowShelfHz = 200.0;
inline constexpr double kHighShelfHz = 4000.0;

enum class ShelfSide { low, high };

// Cookbook shelf at frequencyHz with gainDb of boost (negative: cut), S = 1.
BiquadCoefficients designShelf(ShelfSide side, double frequencyHz, double gainDb,
                               double sampleRate) noexcept;

} // namespace kovix::dsp
