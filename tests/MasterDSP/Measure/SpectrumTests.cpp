#include "Spectrum.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace kovix::dsp {
namespace {

constexpr int kSize = Spectrum::kSize;

std::vector<float> levelsOf(const Spectrum& spectrum) {
    std::vector<float> levels(Spectrum::kBands);
    spectrum.copyLevels(levels.data());
    return levels;
}

// Band k spans 20 * 1000^(k/64) .. 20 * 1000^((k+1)/64) Hz.
int bandHolding(double frequency) {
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
    pushSine(*spectrum, frequency, 0.5, 48000.0, kSize - 1);
    EXPECT_EQ(levelsOf(*spectrum)[band], -100.0f); // nothing analysed yet
    pushSine(*spectrum, frequency, 0.5, 48000.0, 1);
    const float peak = levelsOf(*spectrum)[band];
    EXPECT_NEAR(peak, -6.02f, 0.05f);

    for (int analysis = 1; analysis <= 3; ++analysis) {
        for (int n = 0; n < kSize; ++n) spectrum->push(0.0, 0.0);
        EXPECT_FLOAT_EQ(levelsOf(*spectrum)[band], peak - 3.0f * analysis);
    }
    for (int n = 0; n < 40 * kSize; ++n) spectrum->push(0.0, 0.0);
    EXPECT_EQ(levelsOf(*spectrum)[band], -100.0f); // the floor holds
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

TEST(Spectrum, BlocksOfAnyLengthAnalyseAsSingleFrames) {
    // Blocks shorter than, straddling and longer than one analysis (two of them in one block):
    // the levels after every block equal those of the same samples pushed one at a time.
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    auto byFrame = std::make_unique<Spectrum>(48000.0);
    auto byBlock = std::make_unique<Spectrum>(48000.0);
    for (const uint32_t length : {1u, 7u, 2040u, 300u, 2u * kSize + 5u, 64u, 3000u}) {
        std::vector<double> left(length), right(length);
        for (uint32_t n = 0; n < length; ++n) {
            left[n] = uniform(generator);
            right[n] = 0.5 * uniform(generator);
            byFrame->push(left[n], right[n]);
        }
        byBlock->push(left.data(), right.data(), length);
        EXPECT_EQ(levelsOf(*byBlock), levelsOf(*byFrame)) << "after a block of " << length;
    }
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
        if (lowerEdge * kSize / 8000.0 >= 1024.0) {
            EXPECT_EQ(levels[band], -100.0f) << band;
        } else {
            EXPECT_GT(levels[band], -40.0f) << band;
        }
    }
}

TEST(Spectrum, InfiniteBinsReadAsLoudNotNaN) {
    auto spectrum = std::make_unique<Spectrum>(48000.0);
    for (int n = 0; n < kSize; ++n) spectrum->push(n == kSize / 2 ? INFINITY : 0.0, 0.0);
    for (const float level : levelsOf(*spectrum)) EXPECT_FALSE(std::isnan(level));
}

// The levels one analysis shows, straight from the definition: each channel Hann-windowed
// and transformed on its own, per band the largest (|XL|² + |XR|²) / 2 over its bins, where
// an infinite part makes that channel's power infinite; then the 3 dB fall from `previous`.
std::vector<float> perChannelLevels(const std::vector<double>& left,
                                    const std::vector<double>& right, double rate,
                                    const std::vector<float>& previous) {
    std::vector<std::complex<double>> spectrumLeft(kSize), spectrumRight(kSize);
    for (int n = 0; n < kSize; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (kSize - 1));
        spectrumLeft[n] = left[n] * window;
        spectrumRight[n] = right[n] * window;
    }
    Spectrum::fft(spectrumLeft.data());
    Spectrum::fft(spectrumRight.data());
    const auto powerOf = [](std::complex<double> x) {
        return std::isinf(x.real()) || std::isinf(x.imag()) ? INFINITY : std::norm(x);
    };

    std::vector<float> levels(Spectrum::kBands);
    for (int band = 0; band < Spectrum::kBands; ++band) {
        const auto lo = uint32_t(20.0 * std::pow(1000.0, band / 64.0) * kSize / rate);
        const auto hi = uint32_t(20.0 * std::pow(1000.0, (band + 1) / 64.0) * kSize / rate);
        double power = 0.0;
        if (lo <= 1023) {
            const uint32_t first = std::max(lo, 1u);
            for (uint32_t bin = first; bin <= std::min(std::max(first, hi), 1023u); ++bin) {
                const double binPower =
                    (powerOf(spectrumLeft[bin]) + powerOf(spectrumRight[bin])) / 2.0;
                if (binPower > power) power = binPower;
            }
        }
        const double level =
            std::max(20.0 * std::log10(std::max(std::sqrt(power) * 4.0 / kSize, 1e-9)), -100.0);
        levels[band] = std::max(float(level), previous[band] - 3.0f);
    }
    return levels;
}

struct TwoChannels {
    const char* name;
    double rate;
    std::function<std::pair<double, double>(int n, std::mt19937& generator)> sample;
};

// The analysis transforms both channels at once; it must show what two separate transforms
// show, also when one channel is far louder than the other (nothing of it may leak across)
// and when a channel's power is infinite.
TEST(Spectrum, BothChannelsAtOnceMatchTheirSeparateTransforms) {
    const auto noise = [](std::mt19937& generator) {
        return std::uniform_real_distribution<double>(-1.0, 1.0)(generator);
    };
    const auto tone = [](double frequency, double rate, int n) {
        return std::sin(2.0 * std::numbers::pi * frequency * n / rate);
    };
    const std::vector<TwoChannels> cases = {
        {"stereo noise", 48000.0,
         [&](int, std::mt19937& g) {
             return std::pair{noise(g), 0.5 * noise(g)};
         }},
        {"quiet correlated noise", 44100.0,
         [&](int, std::mt19937& g) {
             const double x = 0.01 * noise(g);
             return std::pair{x, 0.8 * x + 0.002 * noise(g)};
         }},
        {"loud tone left, quiet noise right", 48000.0,
         [&](int n, std::mt19937& g) {
             return std::pair{tone(1000.0, 48000.0, n), 1e-3 * noise(g)};
         }},
        {"left only", 96000.0,
         [&](int n, std::mt19937& g) {
             return std::pair{0.3 * noise(g) + tone(440.0, 96000.0, n), 0.0};
         }},
        {"right only", 8000.0,
         [&](int n, std::mt19937& g) {
             return std::pair{0.0, 0.3 * noise(g) + tone(3900.0, 8000.0, n)};
         }},
        {"different tones", 192000.0,
         [&](int n, std::mt19937&) {
             return std::pair{tone(60.0, 192000.0, n), 0.1 * tone(15000.0, 192000.0, n)};
         }},
        {"infinite left sample", 48000.0,
         [&](int n, std::mt19937& g) {
             return std::pair{n == 1024 ? INFINITY : noise(g), noise(g)};
         }},
        {"infinite right sample", 44100.0,
         [&](int n, std::mt19937& g) {
             return std::pair{0.1 * noise(g), n == 700 ? -INFINITY : 0.2 * noise(g)};
         }},
        // Finite samples whose bin powers overflow to infinity in one channel only.
        {"overflowing left channel", 48000.0,
         [&](int, std::mt19937& g) {
             return std::pair{1e200 * noise(g), 1e-3 * noise(g)};
         }},
    };
    for (const auto& signal : cases) {
        SCOPED_TRACE(signal.name);
        std::mt19937 generator(11);
        auto spectrum = std::make_unique<Spectrum>(signal.rate);
        std::vector<float> expected(Spectrum::kBands, -100.0f);
        // Two analyses, the second of a quieter signal, so the 3 dB fall takes part too.
        for (const double gain : {1.0, 0.25}) {
            std::vector<double> left(kSize), right(kSize);
            for (int n = 0; n < kSize; ++n) {
                const auto [l, r] = signal.sample(n, generator);
                left[n] = gain * l;
                right[n] = gain * r;
                spectrum->push(left[n], right[n]);
            }
            expected = perChannelLevels(left, right, signal.rate, expected);
            const auto levels = levelsOf(*spectrum);
            for (int band = 0; band < Spectrum::kBands; ++band) {
                if (std::isinf(expected[band]) || expected[band] <= -80.0f) {
                    // Infinite stays infinite; near the floor only "quiet" is asked.
                    if (std::isinf(expected[band]))
                        EXPECT_EQ(levels[band], expected[band]) << band;
                    else
                        EXPECT_LE(levels[band], -79.0f) << band;
                    continue;
                }
                // Levels are stored as 32-bit floats, whose step near -64 dB is 7.6e-6 dB.
                const float step =
                    std::nextafter(std::fabs(expected[band]), INFINITY) - std::fabs(expected[band]);
                EXPECT_NEAR(levels[band], expected[band], std::max(1e-6f, step))
                    << "band " << band << ", gain " << gain;
            }
        }
    }
}

// The audio thread publishes levels while another thread copies them: every copy holds
// levels of some analysis, never a torn or uninitialised value.
TEST(SpectrumConcurrency, LevelsReadWhileAnalysing) {
    auto spectrum = std::make_unique<Spectrum>(48000.0);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        float levels[Spectrum::kBands];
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
