#pragma once

#include <atomic>
#include <complex>
#include <cstdint>

namespace kovix::dsp {

// The kernel's 64-band spectrum: collects 2048 stereo samples, windows them with Hann, takes
// their spectra and shows per band the largest bin power, peaks rising at once and falling
// 3 dB per analysis. Analyses do not overlap.
class Spectrum {
public:
    static constexpr int kSize = 2048;
    static constexpr int kBands = 64;
    static constexpr float kFloorDb = -100.0f;

    explicit Spectrum(double sampleRate) noexcept;

    // Appends n stereo samples; analyses and starts over whenever 2048 are collected.
    void push(const double* left, const double* right, uint32_t n) noexcept;
    // Appends one stereo sample, exactly as push(&left, &right, 1).
    void push(double left, double right) noexcept;

    // Band levels back to -100 dB and the fill count to 0.
    void clear() noexcept;

    // Copies the 64 shown band levels (dB); safe from any thread.
    void copyLevels(float* destination64) const noexcept;

    // In-place forward radix-2 transform of 2048 points. Not for the audio thread: it needs
    // 32 KB of stack.
    static void fft(std::complex<double>* data) noexcept;

private:
    static constexpr int kBins = kSize / 2; // bins 0..1023 below Nyquist

    void analyse() noexcept;
    void warmUpTo(int32_t fill) noexcept;
    bool packBothChannels() noexcept;
    void transformEachChannel() noexcept;
    void publishBandLevels() noexcept;

    double sampleRate_;
    int32_t fill_ = 0;
    // Bytes of the analysis's tables and work arrays already fetched for the coming analysis.
    size_t warmed_ = 0;
    double bufferLeft_[kSize];
    double bufferRight_[kSize];
    double window_[kSize];
    // The transform in place, real and imaginary parts apart: usually both channels packed as
    // one complex signal (left real, right imaginary), else one channel after the other.
    double transformRe_[kSize];
    double transformIm_[kSize];
    // (|XL|² + |XR|²) / 2 of every bin some band reads.
    double binPower_[kBins];
    // Written by the audio thread once per analysis, read by any thread: relaxed is enough,
    // each level is one word and a reader may mix two analyses.
    std::atomic<float> levels_[kBands];
    // First and last FFT bin of each band (inclusive); an empty band has first > last.
    uint32_t firstBin_[kBands];
    uint32_t lastBin_[kBands];
    // Bins above this one belong to no band and are never computed.
    uint32_t highestBin_ = 0;
};

} // namespace kovix::dsp
