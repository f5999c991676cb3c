#pragma once

#include <cstdint>

namespace kovix::dsp {

// 4x oversampling true-peak detector for one stereo stream: a 32-tap windowed-sinc
// interpolator per phase, each phase normalised to unity gain at DC.
class TruePeak {
public:
    static constexpr int kPhases = 4;
    static constexpr int kTaps = 32;

    TruePeak() noexcept;

    // Feeds one stereo frame; returns the frame's true peak (linear) and raises the held maximum.
    double process(double left, double right) noexcept;

    // Largest frame value since construction or the last clear (linear).
    double heldMaximum() const noexcept { return held_; }

    // The held maximum after the interpolator's pending samples were flushed with 32 frames of
    // silence, computed on a copy so this detector stays as it is.
    double flushedMaximum() const noexcept;

    // Clears the histories, the write position and the held maximum.
    void clear() noexcept;

private:
    alignas(64) double coefficients_[kPhases][kTaps];
    double historyLeft_[kTaps];
    double historyRight_[kTaps];
    uint32_t position_ = 0;
    double held_ = 0.0;
};

} // namespace kovix::dsp
