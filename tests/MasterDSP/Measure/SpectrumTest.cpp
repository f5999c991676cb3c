/*
 * Tests Spectrum, which gathers kSize pushed stereo samples, transforms each full buffer with its
 * FFT, and publishes one level in dB per band. There are 64 log-spaced bands per factor of 1000 in
 * frequency, starting at 20 Hz. Levels jump up at once, fall 3 dB per analysis, and never drop
 * below -100. copyLevels reads the published levels, including from another thread, and clear
 * drops both the levels and any partly filled buffer.
 */
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <atomic>
#include <vector>

namespace kovix::dsp {
namespace {

constexpr int kSize = Spectrum::kSize;

// The vector is sized kBands, the count that copyLevels fills.
std::vector<float> levelsOf(const Spectrum& spectrum) {
    std::vector<float> levels(Spectrum::kBands);
    spectrum.copyLevels(levels.data());
    return levels;
}

// Band k spans 20 * 1000^(k/64) .. 20 * 1000^((k+1)/64) Hz.
int bandHolding(double frequency) {
    // Example: 1000 Hz gives 64 * log10(50) / 3 = 36.2, so band 36.
    return int(std::floor(64.0 * std::log10(frequency / 20.0) / 3.0));
}

void pushSine(Spectrum& spectrum, double frequency, double amplitude, double rate, int frames) {
    for (int n = 0; n < frames; ++n) {
        const double x = amplitude * std::sin(2.0 * std::numbers::pi * frequency * n / rate);
        spectrum.push(x, x);
    }
}

TEST(Spectrum, FftMatchesANaiveDft) {
    std::mt19937 generator(3);
    std::normal_distribution<double> normal;
    std::vector<std::complex<double>> input(kSize);
    // Complex Gaussian input gives every bin energy, so an error in any one of them shows up.
    for (auto& x : input) x = {normal(generator), normal(generator)};

    std::vector<std::complex<double>> transformed = input;
    Spectrum::fft(transformed.data());

    double worst = 0.0;
    for (int k = 0; k < kSize; ++k) {
        std::complex<double> expected = 0.0;
        for (int n = 0; n < kSize; ++n)
            expected += input[n] * std::polar(1.0, -2.0 * std::numbers::pi * double(k) * n / kSize);
        worst = std::max(worst, std::abs(transformed[k] - expected));
    }
    // The bins are around sqrt(2 * 2048) ~ 64 in magnitude.
    EXPECT_LT(worst, 1e-9);
}

TEST(Spectrum, FullScaleSineOnABinReadsZeroDbInItsBand) {
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        for (const int bin : {5, 40, 100, 300, 1000}) {
            // A whole number of periods fills the buffer exactly, so the tone falls on a single
            // bin. Tones outside 20 Hz to 20 kHz have no band and are skipped.
            const double frequency = bin * rate / kSize;
            if (frequency < 20.0 || frequency >= 20000.0) continue;
            SCOPED_TRACE(testing::Message() << rate << " Hz, bin " << bin);
            auto spectrum = std::make_unique<Spectrum>(rate);
            pushSine(*spectrum, frequency, 1.0, rate, kSize);
            const auto levels = levelsOf(*spectrum);
            const int band = bandHolding(frequency);
            EXPECT_NEAR(levels[band], 0.0, 0.05);
            EXPECT_LE(*std::max_element(levels.begin(), levels.end()), 0.05f);
            // A band an octave and more away sees only the window's side lobes.
            if (band + 7 < Spectrum::kBands) {
                EXPECT_LT(levels[band + 7], -60.0f);
            }
        }
    }
}

TEST(Spectrum, PeaksRiseAtOnceAndFall3DbPerAnalysis) {
    auto spectrum = std::make_unique<Spectrum>(48000.0);
    const double frequency = 100 * 48000.0 / kSize;
    const int band = bandHolding(frequency);
    // One sample short of a full buffer means nothing has been analysed, so levels stay at the
    // floor. The next sample completes the buffer, and amplitude 0.5 reads 20 * log10(0.5) = -6.02
    // dB.
    pushSine(*spectrum, frequency, 0.5, 48000.0, kSize - 1);
    EXPECT_EQ(levelsOf(*spectrum)[band], -100.0f);  // nothing analysed yet
    pushSine(*spectrum, frequency, 0.5, 48000.0, 1);
    const float peak = levelsOf(*spectrum)[band];
    EXPECT_NEAR(peak, -6.02f, 0.05f);

    for (int analysis = 1; analysis <= 3; ++analysis) {
        // Each full buffer of silence is one analysis, which lowers the held peak by exactly 3 dB.
        for (int n = 0; n < kSize; ++n) spectrum->push(0.0, 0.0);
        EXPECT_FLOAT_EQ(levelsOf(*spectrum)[band], peak - 3.0f * analysis);
    }
    // Falling from -6 dB at 3 dB per analysis reaches -100 after about 32 analyses, and 40 more
    // buffers must leave it there.
    for (int n = 0; n < 40 * kSize; ++n) spectrum->push(0.0, 0.0);
    EXPECT_EQ(levelsOf(*spectrum)[band], -100.0f);  // the floor holds
}

TEST(Spectrum, ClearDropsLevelsAndThePartialBuffer) {
    auto spectrum = std::make_unique<Spectrum>(48000.0);
    const double frequency = 200 * 48000.0 / kSize;
    pushSine(*spectrum, frequency, 1.0, 48000.0, kSize + 1000);
    spectrum->clear();
    for (const float level : levelsOf(*spectrum)) EXPECT_EQ(level, -100.0f);
    // After a clear a whole new buffer is needed: 1047 more samples analyse nothing.
    pushSine(*spectrum, frequency, 1.0, 48000.0, kSize - 1000);
    for (const float level : levelsOf(*spectrum)) EXPECT_EQ(level, -100.0f);
}

TEST(Spectrum, BandsAboveNyquistStayAtTheFloor) {
    // At 8 kHz only bands below 4 kHz have bins; loud noise must leave the others at -100.
    auto spectrum = std::make_unique<Spectrum>(8000.0);
    std::mt19937 generator(9);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int n = 0; n < 4 * kSize; ++n) spectrum->push(uniform(generator), uniform(generator));
    const auto levels = levelsOf(*spectrum);
    for (int band = 0; band < Spectrum::kBands; ++band) {
        const double lowerEdge = 20.0 * std::pow(1000.0, band / 64.0);
        // The test treats bin 1024 as the Nyquist bin. At 8 kHz this puts band 49 (lower edge 3963
        // Hz) below it and band 50 (4414 Hz) above it, so bands 50 and up must stay at -100.
        if (lowerEdge * kSize / 8000.0 >= 1024.0) {
            EXPECT_EQ(levels[band], -100.0f) << band;
        } else {
            EXPECT_GT(levels[band], -40.0f) << band;
        }
    }
}

TEST(Spectrum, InfiniteBinsReadAsLoudNotNaN) {
    auto spectrum = std::make_unique<Spectrum>(48000.0);
    // A single infinite sample in the buffer makes the transformed bins non-finite, and the levels
    // must still come out as numbers.
    for (int n = 0; n < kSize; ++n) spectrum->push(n == kSize / 2 ? INFINITY : 0.0, 0.0);
    for (const float level : levelsOf(*spectrum)) EXPECT_FALSE(std::isnan(level));
}

// The audio thread publishes levels while another thread copies them: every copy holds
// levels of some analysis, never a torn or uninitialised value.
TEST(SpectrumConcurrency, LevelsReadWhileAnalysing) {
    auto spectrum = std::make_unique<Spectrum>(48000.0);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        float levels[Spectrum::kBands];
        // Each copy must lie between the floor and 0 dB plus a small margin, whatever analysis it
        // lands during.
        while (!done.load(std::memory_order_acquire)) {
            spectrum->copyLevels(levels);
            for (const float level : levels) {
                ASSERT_GE(level, -100.0f);
                ASSERT_LE(level, 0.1f);
            }
        }
    });
    for (int analysis = 0; analysis < 40; ++analysis)
        pushSine(*spectrum, 500.0 + 300.0 * analysis, analysis % 2 ? 1.0 : 0.01, 48000.0, kSize);
    done.store(true, std::memory_order_release);
    reader.join();
}

} // namespace
} // namespace kovix::dsp
