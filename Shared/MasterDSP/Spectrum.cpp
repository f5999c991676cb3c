/*
 * Turns a stereo stream into 64 band levels in dB. push fills fixed blocks of kSize frames, and
 * each full block is Hann-windowed, run through an in-place radix-2 FFT per channel and reduced to
 * one peak power per logarithmic band. The levels are relaxed atomics, so copyLevels on another
 * thread reads each band whole, but the 64 bands are not one snapshot.
 */
#include "Spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovix::dsp {

namespace {

constexpr uint32_t kNyquistBin = Spectrum::kSize / 2 - 1;

// |X|², where an infinite part makes the power infinite rather than NaN.
double powerOf(std::complex<double> x) noexcept {
    if (std::isinf(x.real()) || std::isinf(x.imag())) return INFINITY;
    return std::norm(x);
}

} // namespace

Spectrum::Spectrum(double sampleRate) noexcept : sampleRate_(sampleRate) {
    // Symmetric Hann window: dividing by kSize - 1 makes both end samples exactly 0.
    for (int n = 0; n < kSize; ++n)
        window_[n] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (kSize - 1));
    // Bands are 64 equal steps of the logarithmic frequency axis from 20 Hz to 20 kHz.
    for (int k = 0; k < kBands; ++k) {
        const double lower = 20.0 * std::pow(1000.0, double(k) / kBands);
        const double upper = 20.0 * std::pow(1000.0, double(k + 1) / kBands);
        // Frequencies become bins by truncation. At 48 kHz band 0 spans 20 to about 22.3 Hz, which
        // is bin 0.85 to 0.95, so lo and hi are both 0 and the band is bin 1 alone.
        const auto lo = static_cast<uint32_t>(lower * kSize / sampleRate_);
        const auto hi = static_cast<uint32_t>(upper * kSize / sampleRate_);
        // An empty range (first 1, last 0) makes analyse skip the band, which then reads kFloorDb.
        if (lo > kNyquistBin) {
            firstBin_[k] = 1;
            lastBin_[k] = 0;
        } else {
            // Bin 0 (DC) is never used, and a band narrower than one bin still keeps its first
            // bin.
            firstBin_[k] = std::max(lo, 1u);
            lastBin_[k] = std::min(std::max(firstBin_[k], hi), kNyquistBin);
        }
    }
    for (auto& level : levels_) level.store(kFloorDb, std::memory_order_relaxed);
}

void Spectrum::push(double left, double right) noexcept {
    bufferLeft_[fill_] = left;
    bufferRight_[fill_] = right;
    if (++fill_ == kSize) {
        analyse();
        fill_ = 0;
    }
}

void Spectrum::clear() noexcept {
    // The old samples stay in the buffers, but with fill_ at 0 each is overwritten before the next
    // analyse.
    fill_ = 0;
    for (auto& level : levels_) level.store(kFloorDb, std::memory_order_relaxed);
}

void Spectrum::copyLevels(float* destination64) const noexcept {
    for (int k = 0; k < kBands; ++k) destination64[k] = levels_[k].load(std::memory_order_relaxed);
}

// Runs on the audio thread once per 2048 samples: fixed arrays only, nothing allocates.
void Spectrum::analyse() noexcept {
    for (int n = 0; n < kSize; ++n) {
        spectrumLeft_[n] = {bufferLeft_[n] * window_[n], 0.0};
        spectrumRight_[n] = {bufferRight_[n] * window_[n], 0.0};
    }
    fft(spectrumLeft_);
    fft(spectrumRight_);

    for (int k = 0; k < kBands; ++k) {
        double power = 0.0;
        // Takes the peak, not the sum, of the left/right mean power over the band's bins.
        for (uint32_t bin = firstBin_[k]; bin <= lastBin_[k]; ++bin)
            power = std::max(power, (powerOf(spectrumLeft_[bin]) + powerOf(spectrumRight_[bin])) / 2.0);
        // A Hann-windowed full-scale sine centred on a bin has |X| = 2048 / 4.
        const double magnitude = std::sqrt(power) * 4.0 / kSize;
        // fmax returns its other argument for a NaN magnitude, so NaN reads as -180 dB before the
        // kFloorDb clamp.
        const double level = std::max(20.0 * std::log10(std::fmax(magnitude, 1e-9)), double(kFloorDb));
        // A band falls by at most 3 dB per block, while a louder reading replaces it at once.
        const float falling = levels_[k].load(std::memory_order_relaxed) - 3.0f;
        levels_[k].store(std::max(static_cast<float>(level), falling), std::memory_order_relaxed);
    }
}

void Spectrum::fft(std::complex<double>* data) noexcept {
    // Bit-reversal permutation, with j counting in reversed bit order; this needs kSize to be a
    // power of two.
    for (uint32_t i = 1, j = 0; i < uint32_t(kSize); ++i) {
        uint32_t bit = kSize >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    for (int length = 2; length <= kSize; length <<= 1) {
        // The negative angle gives the forward, unnormalised transform that analyse's 4 / kSize
        // scale assumes.
        const double angle = -2.0 * std::numbers::pi / length;
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        const int half = length / 2;
        for (int start = 0; start < kSize; start += length) {
            std::complex<double> twiddle(1.0, 0.0);
            for (int i = 0; i < half; ++i) {
                const std::complex<double> even = data[start + i];
                const std::complex<double> odd = data[start + i + half] * twiddle;
                data[start + i] = even + odd;
                data[start + i + half] = even - odd;
                twiddle *= step;
            }
        }
    }
}

} // namespace kovix::dsp
