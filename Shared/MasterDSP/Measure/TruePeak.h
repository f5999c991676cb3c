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

    // Feeds n stereo frames, exactly as n calls of process(left[i], right[i]); returns the
    // largest frame value of the block (0 for n = 0). When framePeaks is given, framePeaks[i]
    // receives frame i's true peak.
    double process(const double* left, const double* right, uint32_t n,
                   double* framePeaks = nullptr) noexcept;

    // Largest frame value since construction or the last clear (linear).
    double heldMaximum() const noexcept { return held_; }

    // The held maximum after the interpolator's pending samples were flushed with 32 frames of
    // silence, computed on a copy so this detector stays as it is.
    double flushedMaximum() const noexcept;

    // Clears the histories and the held maximum.
    void clear() noexcept;

    // Tap k of phase p (phase p interpolates at p/4 of a sample), as designed.
    double coefficient(int phase, int tap) const noexcept {
        return reversed_[phase][kTaps - 1 - tap];
    }

    // Frames of history each channel keeps: the 31 a window needs, one more to keep the
    // frames after them aligned.
    static constexpr int kHistory = 32;

private:
    // Frames measured per pass; longer blocks take several.
    static constexpr int kPass = 64;

    // Taps stored last-to-first, so the dot product runs over the window oldest first.
    alignas(64) double reversed_[kPhases][kTaps];
    // Per channel the last kHistory frames, then the frames of the pass being measured: every
    // frame's window is one contiguous run of memory, and so are the windows of neighbouring
    // frames, which the vector paths measure side by side.
    alignas(64) double left_[kHistory + kPass];
    alignas(64) double right_[kHistory + kPass];
    double held_ = 0.0;
};

} // namespace kovix::dsp
