/*
 * Accumulates one measurement over a whole signal. process() sanitises frames in chunks of 256 and
 * feeds them to the loudness meter and the true-peak detector. It also adds to the energy sums and
 * the one-pole low and high band states, which live in members so they carry over between calls of
 * any size. result() turns these sums into dB figures, and reset() zeroes them.
 */
#include "Analyzer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Decibels.h"

namespace kovix::dsp {

namespace {

// One-pole smoothing coefficient for a corner frequency.
double onePole(double frequency, double sampleRate) {
    // For example, 200 Hz at 48000 Hz gives 1 - exp(-0.02618), about 0.0258; a higher corner or a
    // lower rate gives a larger step.
    return 1.0 - std::exp(-2.0 * std::numbers::pi * frequency / sampleRate);
}

double finiteOrZero(float sample) {
    const double x = sample;
    return std::isfinite(x) ? x : 0.0;
}

// Frames converted per pass; the buffers live on the stack, so process() allocates nothing.
constexpr uint32_t kChunk = 256;

} // namespace

Analyzer::Analyzer(double sampleRate)
    : sampleRate_(sampleRate),
      loudness_(sampleRate),
      lowCoefficient_(onePole(200.0, sampleRate)),
      highCoefficient_(onePole(4000.0, sampleRate)) {}

void Analyzer::process(const float* left, const float* right, uint32_t n) noexcept {
    // Mono is decided anew on each call, so channelCount_ reports the layout of the most recent
    // call.
    const bool mono = left == right;
    channelCount_ = mono ? 1 : 2;

    double x[kChunk], y[kChunk];
    const double silence[kChunk] = {};
    for (uint32_t done = 0; done < n;) {
        const uint32_t count = std::min(kChunk, n - done);
        for (uint32_t i = 0; i < count; ++i) {
            x[i] = finiteOrZero(left[done + i]);
            y[i] = mono ? x[i] : finiteOrZero(right[done + i]);
        }
        // A mono signal reaches the loudness meter and the true-peak detector on the left
        // channel only, but counts twice in the sums below.
        const double* meterRight = mono ? silence : y;
        loudness_.process(x, meterRight, count);
        truePeak_.process(x, meterRight, count);

        double sumOfSquares = sumOfSquares_, lowEnergy = lowEnergy_, highEnergy = highEnergy_;
        double peak = peak_;
        double lowLeft = lowLeft_, lowRight = lowRight_, highLeft = highLeft_,
               highRight = highRight_;
        for (uint32_t i = 0; i < count; ++i) {
            lowLeft += lowCoefficient_ * (x[i] - lowLeft);
            lowRight += lowCoefficient_ * (y[i] - lowRight);
            highLeft += highCoefficient_ * (x[i] - highLeft);
            highRight += highCoefficient_ * (y[i] - highRight);
            sumOfSquares += x[i] * x[i] + y[i] * y[i];
            lowEnergy += lowLeft * lowLeft + lowRight * lowRight;
            // Subtracting the 4 kHz low-passed state leaves the part of the signal above that
            // corner, which is the part counted as high energy.
            const double restLeft = x[i] - highLeft, restRight = y[i] - highRight;
            highEnergy += restLeft * restLeft + restRight * restRight;
            peak = std::max(peak, std::max(std::fabs(x[i]), std::fabs(y[i])));
        }
        sumOfSquares_ = sumOfSquares;
        lowEnergy_ = lowEnergy;
        highEnergy_ = highEnergy;
        peak_ = peak;
        lowLeft_ = lowLeft;
        lowRight_ = lowRight;
        highLeft_ = highLeft;
        highRight_ = highRight;
        // Two samples are counted per frame, even for mono, so result() halves the count for
        // seconds; for example, 96000 samples at 48000 Hz give 1 s.
        sampleCount_ += 2 * uint64_t{count};
        done += count;
    }
}

KMAnalysis Analyzer::result() noexcept {
    KMAnalysis analysis{};
    // Clamping the count to at least 1 makes an empty analyser give 0 / 1 = 0, which levelDb
    // reports as -180 dB.
    analysis.rms = levelDb(std::sqrt(sumOfSquares_ / double(std::max<uint64_t>(sampleCount_, 1))));
    analysis.peak = levelDb(peak_);
    const double total = std::max(sumOfSquares_, 1e-18);
    // The band shares are relative to the total energy; with silence both floors are 1e-18, so
    // each share reads 0 dB.
    analysis.low = 10.0 * std::log10(std::max(lowEnergy_, 1e-18) / total);
    analysis.high = 10.0 * std::log10(std::max(highEnergy_, 1e-18) / total);
    analysis.crest = analysis.peak - analysis.rms;
    analysis.seconds = double(sampleCount_) / 2.0 / sampleRate_;
    analysis.lufs = loudness_.integrated();
    analysis.truePeak = levelDb(truePeak_.flushedMaximum());
    analysis.channelCount = static_cast<uint32_t>(channelCount_);
    return analysis;
}

// channelCount_ is not touched here; it changes only on the next process().
void Analyzer::reset() noexcept {
    sumOfSquares_ = lowEnergy_ = highEnergy_ = peak_ = 0.0;
    lowLeft_ = lowRight_ = highLeft_ = highRight_ = 0.0;
    sampleCount_ = 0;
    loudness_.clear();
    truePeak_.clear();
}

} // namespace kovix::dsp
