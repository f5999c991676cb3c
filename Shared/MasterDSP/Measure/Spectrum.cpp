#include "Spectrum.h"
#include "VectorPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovix::dsp {

namespace {

constexpr int kSize = Spectrum::kSize;
constexpr uint32_t kNyquistBin = kSize / 2 - 1;

// Above this sample magnitude packing both channels into one transform could overflow where
// the per-channel transform does not, so such buffers, and buffers holding NaN or infinity,
// are transformed per channel (an infinity must stay its own channel's). The kernel's samples
// come from floats with bounded gains and never get near it.
constexpr double kPackedLimit = 1e100;

// Bit-reversed indices, and the twiddle factors exp(-2πi·k / 2h), k < h, of the stage with
// half-length h at indices h .. 2h − 1, so that each stage reads them contiguously.
struct FftTables {
    uint16_t reversed[kSize];
    double twiddleRe[kSize];
    double twiddleIm[kSize];

    FftTables() noexcept {
        for (uint32_t i = 0, j = 0; i < uint32_t(kSize); ++i) {
            reversed[i] = static_cast<uint16_t>(j);
            uint32_t bit = kSize >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j |= bit;
        }
        twiddleRe[0] = 1.0;
        twiddleIm[0] = 0.0;
        for (int half = 1; half < kSize; half <<= 1) {
            for (int k = 0; k < half; ++k) {
                const double angle = -std::numbers::pi * k / half;
                twiddleRe[half + k] = std::cos(angle);
                twiddleIm[half + k] = std::sin(angle);
            }
        }
    }
};

// Built by the first Spectrum constructed (or the first `fft` call), never on the audio thread.
const FftTables& fftTables() noexcept {
    static const FftTables tables;
    return tables;
}

// One group of a stage: half butterflies between the even and the odd half of the group.
// With kFinite the caller guarantees finite, modest data and the plain complex product serves;
// otherwise std::complex's product keeps an infinite part infinite instead of turning it
// into NaN.
template <bool kFinite>
inline __attribute__((always_inline)) void butterflyGroup(
    double* __restrict evenRe, double* __restrict evenIm, double* __restrict oddRe,
    double* __restrict oddIm, const double* __restrict wRe, const double* __restrict wIm,
    int half) noexcept {
    for (int i = 0; i < half; ++i) {
        double productRe, productIm;
        if constexpr (kFinite) {
            productRe = oddRe[i] * wRe[i] - oddIm[i] * wIm[i];
            productIm = oddRe[i] * wIm[i] + oddIm[i] * wRe[i];
        } else {
            const auto product =
                std::complex<double>(oddRe[i], oddIm[i]) * std::complex<double>(wRe[i], wIm[i]);
            productRe = product.real();
            productIm = product.imag();
        }
        oddRe[i] = evenRe[i] - productRe;
        oddIm[i] = evenIm[i] - productIm;
        evenRe[i] += productRe;
        evenIm[i] += productIm;
    }
}

// The butterflies of the radix-2 decimation in time on data in bit-reversed order, real and
// imaginary parts in separate arrays so that each stage vectorises.
template <bool kFinite>
inline __attribute__((always_inline)) void butterflies(double* re, double* im) noexcept {
    // Stage lengths 2 and 4 together: their twiddle factors are 1 and −i.
    for (int start = 0; start < kSize; start += 4) {
        const double r0 = re[start] + re[start + 1], i0 = im[start] + im[start + 1];
        const double r1 = re[start] - re[start + 1], i1 = im[start] - im[start + 1];
        const double r2 = re[start + 2] + re[start + 3], i2 = im[start + 2] + im[start + 3];
        const double r3 = re[start + 2] - re[start + 3], i3 = im[start + 2] - im[start + 3];
        re[start] = r0 + r2;
        im[start] = i0 + i2;
        re[start + 2] = r0 - r2;
        im[start + 2] = i0 - i2;
        re[start + 1] = r1 + i3; // a1 + (−i)·a3
        im[start + 1] = i1 - r3;
        re[start + 3] = r1 - i3;
        im[start + 3] = i1 + r3;
    }
    const FftTables& tables = fftTables();
    for (int half = 4; half < kSize; half <<= 1) {
        for (int start = 0; start < kSize; start += 2 * half)
            butterflyGroup<kFinite>(re + start, im + start, re + start + half, im + start + half,
                                    tables.twiddleRe + half, tables.twiddleIm + half, half);
    }
}

// The packed transform runs every analysis: compiled for AVX2 and for any target.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void finiteButterfliesAvx2(double* re, double* im) noexcept {
    butterflies<true>(re, im);
}
#endif

void finiteButterfliesPortable(double* re, double* im) noexcept {
    butterflies<true>(re, im);
}

// Chosen by the first Spectrum constructed, never on the audio thread.
using Butterflies = void (*)(double*, double*) noexcept;
Butterflies finiteButterflies() noexcept {
    static const Butterflies chosen = [] {
#if defined(__x86_64__)
        if (vectorPath() >= VectorPath::avx2) return Butterflies{finiteButterfliesAvx2};
#endif
        return Butterflies{finiteButterfliesPortable};
    }();
    return chosen;
}

void anyButterflies(double* re, double* im) noexcept {
    butterflies<false>(re, im);
}

// |X|², where an infinite part makes the power infinite rather than NaN.
double powerOf(double re, double im) noexcept {
    if (std::isinf(re) || std::isinf(im)) return INFINITY;
    return std::norm(std::complex<double>(re, im));
}

} // namespace

Spectrum::Spectrum(double sampleRate) noexcept : sampleRate_(sampleRate) {
    fftTables();
    finiteButterflies();
    for (int n = 0; n < kSize; ++n)
        window_[n] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (kSize - 1));
    // Bands are 64 equal steps of the logarithmic frequency axis from 20 Hz to 20 kHz.
    for (int k = 0; k < kBands; ++k) {
        const double lower = 20.0 * std::pow(1000.0, double(k) / kBands);
        const double upper = 20.0 * std::pow(1000.0, double(k + 1) / kBands);
        const auto lo = static_cast<uint32_t>(lower * kSize / sampleRate_);
        const auto hi = static_cast<uint32_t>(upper * kSize / sampleRate_);
        if (lo > kNyquistBin) {
            firstBin_[k] = 1;
            lastBin_[k] = 0;
        } else {
            firstBin_[k] = std::max(lo, 1u);
            lastBin_[k] = std::min(std::max(firstBin_[k], hi), kNyquistBin);
            highestBin_ = std::max(highestBin_, lastBin_[k]);
        }
    }
    for (auto& level : levels_) level.store(kFloorDb, std::memory_order_relaxed);
}

void Spectrum::push(const double* left, const double* right, uint32_t n) noexcept {
    while (n > 0) {
        const auto count = std::min(n, static_cast<uint32_t>(kSize - fill_));
        std::copy_n(left, count, bufferLeft_ + fill_);
        std::copy_n(right, count, bufferRight_ + fill_);
        left += count;
        right += count;
        n -= count;
        fill_ += static_cast<int32_t>(count);
        warmUpTo(fill_);
        if (fill_ == kSize) {
            analyse();
            fill_ = 0;
            warmed_ = 0;
        }
    }
}

// The analysis reads some 90 KB of tables and work arrays that the audio thread's other work
// has pushed out of the near caches since the last one; fetched cold, they cost it more than
// the arithmetic. So the last kWarmUpFrames frames before an analysis fetch them ahead, a part
// per pushed frame, while the rest of the chain runs.
void Spectrum::warmUpTo(int32_t fill) noexcept {
    constexpr int32_t kWarmUpFrames = 512;
    constexpr size_t kLine = 64;
    if (fill <= kSize - kWarmUpFrames) return;
    const FftTables& tables = fftTables();
    struct Region {
        const void* start;
        size_t bytes;
    };
    const Region regions[] = {{window_, sizeof window_},
                              {tables.twiddleRe, sizeof tables.twiddleRe},
                              {tables.twiddleIm, sizeof tables.twiddleIm},
                              {tables.reversed, sizeof tables.reversed},
                              {transformRe_, sizeof transformRe_},
                              {transformIm_, sizeof transformIm_},
                              {binPower_, sizeof binPower_}};
    size_t total = 0;
    for (const Region& region : regions) total += region.bytes;
    const size_t target = total * size_t(fill - (kSize - kWarmUpFrames)) / kWarmUpFrames;
    size_t offset = 0;
    for (const Region& region : regions) {
        for (; warmed_ < std::min(target, offset + region.bytes); warmed_ += kLine)
            __builtin_prefetch(static_cast<const char*>(region.start) + (warmed_ - offset), 0, 2);
        offset += region.bytes;
    }
}

void Spectrum::push(double left, double right) noexcept {
    push(&left, &right, 1);
}

void Spectrum::clear() noexcept {
    fill_ = 0;
    warmed_ = 0;
    for (auto& level : levels_) level.store(kFloorDb, std::memory_order_relaxed);
}

void Spectrum::copyLevels(float* destination64) const noexcept {
    for (int k = 0; k < kBands; ++k) destination64[k] = levels_[k].load(std::memory_order_relaxed);
}

// Runs on the audio thread once per 2048 samples: fixed arrays and the shared tables only,
// nothing allocates.
void Spectrum::analyse() noexcept {
    if (!packBothChannels()) transformEachChannel();
    publishBandLevels();
}

// Both real channels in one transform: with Z = FFT(left + i·right), conjugate symmetry gives
// XL[k] = (Z[k] + conj Z[N−k]) / 2 and XR[k] = (Z[k] − conj Z[N−k]) / 2i, hence
// |XL[k]|² + |XR[k]|² = (|Z[k]|² + |Z[N−k]|²) / 2. Returns false, having computed nothing,
// when a sample is not finite or too large for this path.
bool Spectrum::packBothChannels() noexcept {
    const uint16_t* reversed = fftTables().reversed;
    bool modest = true;
    for (int n = 0; n < kSize; ++n) // no early exit, so that it vectorises
        modest &= (std::fabs(bufferLeft_[n]) <= kPackedLimit) &
                  (std::fabs(bufferRight_[n]) <= kPackedLimit);
    if (!modest) return false;
    for (int n = 0; n < kSize; ++n) {
        transformRe_[reversed[n]] = bufferLeft_[n] * window_[n];
        transformIm_[reversed[n]] = bufferRight_[n] * window_[n];
    }
    finiteButterflies()(transformRe_, transformIm_);
    for (uint32_t bin = 1; bin <= highestBin_; ++bin) {
        const uint32_t mirror = kSize - bin;
        binPower_[bin] =
            (transformRe_[bin] * transformRe_[bin] + transformIm_[bin] * transformIm_[bin] +
             transformRe_[mirror] * transformRe_[mirror] +
             transformIm_[mirror] * transformIm_[mirror]) /
            4.0;
    }
    return true;
}

// One transform per channel, each channel's power taken on its own, so that an infinity or an
// overflow in one channel stays that channel's.
void Spectrum::transformEachChannel() noexcept {
    const uint16_t* reversed = fftTables().reversed;
    for (int n = 0; n < kSize; ++n) {
        transformRe_[reversed[n]] = bufferLeft_[n] * window_[n];
        transformIm_[n] = 0.0;
    }
    anyButterflies(transformRe_, transformIm_);
    for (uint32_t bin = 1; bin <= highestBin_; ++bin)
        binPower_[bin] = powerOf(transformRe_[bin], transformIm_[bin]);

    for (int n = 0; n < kSize; ++n) {
        transformRe_[reversed[n]] = bufferRight_[n] * window_[n];
        transformIm_[n] = 0.0;
    }
    anyButterflies(transformRe_, transformIm_);
    for (uint32_t bin = 1; bin <= highestBin_; ++bin)
        binPower_[bin] = (binPower_[bin] + powerOf(transformRe_[bin], transformIm_[bin])) / 2.0;
}

void Spectrum::publishBandLevels() noexcept {
    for (int k = 0; k < kBands; ++k) {
        double power = 0.0;
        for (uint32_t bin = firstBin_[k]; bin <= lastBin_[k]; ++bin)
            power = std::max(power, binPower_[bin]);
        // A Hann-windowed full-scale sine centred on a bin has |X| = 2048 / 4.
        const double magnitude = std::sqrt(power) * 4.0 / kSize;
        const double level =
            std::max(20.0 * std::log10(std::fmax(magnitude, 1e-9)), double(kFloorDb));
        const float falling = levels_[k].load(std::memory_order_relaxed) - 3.0f;
        levels_[k].store(std::max(static_cast<float>(level), falling), std::memory_order_relaxed);
    }
}

// Called outside the audio thread only (its scratch lives on the stack).
void Spectrum::fft(std::complex<double>* data) noexcept {
    const uint16_t* reversed = fftTables().reversed;
    double re[kSize], im[kSize];
    for (int n = 0; n < kSize; ++n) {
        re[reversed[n]] = data[n].real();
        im[reversed[n]] = data[n].imag();
    }
    anyButterflies(re, im);
    for (int k = 0; k < kSize; ++k) data[k] = {re[k], im[k]};
}

} // namespace kovix::dsp
