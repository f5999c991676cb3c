#include "Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Ebur128Reference.h"
#include "TestSignals.h"

namespace kovix::dsp {
namespace {

using test::Stereo;

// A 1 kHz sine reads its peak level in dBFS as LUFS on each of two channels (the K-weighting
// gain at 1 kHz cancels the -0.691 offset): a stereo sine at amplitude 10^(L/20) measures L.
double integratedOfSineSegments(double sampleRate,
                                const std::vector<std::pair<double, double>>& levelsAndSeconds) {
    Loudness meter(sampleRate);
    uint64_t n = 0;
    for (const auto& [levelDb, seconds] : levelsAndSeconds) {
        const double amplitude = std::pow(10.0, levelDb / 20.0);
        const auto frames = static_cast<uint64_t>(std::llround(seconds * sampleRate));
        for (uint64_t i = 0; i < frames; ++i, ++n) {
            const double x = static_cast<float>(
                amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * double(n) / sampleRate));
            meter.process(x, x);
        }
    }
    return meter.integrated();
}

TEST(KWeighting, CoefficientsAt48kHzEqualThePublishedTable) {
    // ITU-R BS.1770, tables 1 and 2, printed with 14 decimals.
    const Loudness meter(48000.0);
    const BiquadCoefficients& shelf = meter.shelf();
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-12);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-12);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-12);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-12);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-12);
    const BiquadCoefficients& highPass = meter.highPass();
    EXPECT_EQ(highPass.b0, 1.0);
    EXPECT_EQ(highPass.b1, -2.0);
    EXPECT_EQ(highPass.b2, 1.0);
    EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-12);
    EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-12);
}

TEST(Loudness, BlockAndHopLengthsRoundHalfAwayFromZero) {
    struct Case {
        double rate;
        uint32_t block, hop;
    };
    for (const Case c : {Case{48000.0, 19200, 4800}, Case{44100.0, 17640, 4410},
                         Case{8001.25, 3201, 800}, Case{11025.0, 4410, 1103}}) {
        SCOPED_TRACE(c.rate);
        const Loudness meter(c.rate);
        EXPECT_EQ(meter.blockLength(), c.block);
        EXPECT_EQ(meter.hopLength(), c.hop);
    }
}

// EBU Tech 3341, minimum requirements test signals 1-5 (stereo 1 kHz sines).
TEST(Loudness, EbuTech3341Cases1To5) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> segments;
        double expected;
    };
    const std::vector<Case> cases = {
        {"case 1", {{-23.0, 20.0}}, -23.0},
        {"case 2", {{-33.0, 20.0}}, -33.0},
        {"case 3", {{-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}}, -23.0},
        {"case 4",
         {{-72.0, 10.0}, {-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}, {-72.0, 10.0}},
         -23.0},
        {"case 5", {{-26.0, 20.0}, {-20.0, 20.1}, {-26.0, 20.0}}, -23.0},
    };
    for (const double rate : {44100.0, 48000.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz");
            EXPECT_NEAR(integratedOfSineSegments(rate, c.segments), c.expected, 0.1);
        }
    }
}

// Noise whose level steps through loud, quiet (below the relative gate) and nearly silent
// (below the absolute gate) passages, so both gates decide.
Stereo gatedNoise(double sampleRate, uint32_t seed) {
    const std::vector<std::pair<double, double>> levelsAndSeconds = {
        {0.5, 1.5}, {0.02, 1.2}, {0.0001, 1.0}, {0.3, 1.3}, {0.05, 0.8}, {0.4, 1.0}};
    Stereo out;
    uint32_t part = 0;
    for (const auto& [amplitude, seconds] : levelsAndSeconds) {
        const auto frames = static_cast<size_t>(seconds * sampleRate);
        const auto left = test::noise(amplitude, frames, seed + 2 * part);
        const auto right = test::noise(amplitude * 0.7, frames, seed + 2 * part + 1);
        out.left.insert(out.left.end(), left.begin(), left.end());
        out.right.insert(out.right.end(), right.begin(), right.end());
        ++part;
    }
    return out;
}

TEST(Loudness, AgreesWithLibebur128OnGatedNoise) {
    for (const double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
        const Stereo signal = gatedNoise(rate, 7);
        std::vector<double> left(signal.left.begin(), signal.left.end());
        std::vector<double> right(signal.right.begin(), signal.right.end());
        const std::vector<double> silence(left.size(), 0.0);

        Loudness stereo(rate);
        stereo.process(left.data(), right.data(), uint32_t(left.size()));
        Loudness mono(rate);
        mono.process(left.data(), silence.data(), uint32_t(left.size()));

        SCOPED_TRACE(rate);
        const double referenceStereo = test::ebur128Measure(signal.left, &signal.right, rate).lufs;
        const double referenceMono = test::ebur128Measure(signal.left, nullptr, rate).lufs;
        EXPECT_NEAR(stereo.integrated(), referenceStereo, 0.01);
        EXPECT_NEAR(mono.integrated(), referenceMono, 0.01);
        EXPECT_GT(referenceStereo, -30.0); // the signal is not accidentally gated away
    }
}

// One second of a stereo 1 kHz sine at 48 kHz.
double integratedOfSteadySine(double amplitude) {
    Loudness meter(48000.0);
    for (int i = 0; i < 48000; ++i) {
        const double x = amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0);
        meter.process(x, x);
    }
    return meter.integrated();
}

TEST(Loudness, AbsoluteGateAtMinus70Lufs) {
    // Every 400 ms block of a 1 kHz sine holds exactly 400 periods, so all blocks read the same;
    // the amplitude scales that reading in exact decibels.
    const double fullScale = integratedOfSteadySine(1.0);
    const auto amplitudeFor = [&](double lufs) {
        return std::pow(10.0, (lufs - fullScale) / 20.0);
    };
    EXPECT_NEAR(integratedOfSteadySine(amplitudeFor(-69.999)), -69.999, 1e-4);
    EXPECT_NEAR(integratedOfSteadySine(amplitudeFor(-69.99999)), -69.99999, 1e-4);
    EXPECT_EQ(integratedOfSteadySine(amplitudeFor(-70.001)), -180.0);
    EXPECT_EQ(integratedOfSteadySine(0.0), -180.0);
}

TEST(Loudness, FewerFramesThanOneBlockGiveNoReading) {
    Loudness meter(48000.0);
    const auto tone = test::sine(1000.0, 0.5, 48000.0, meter.blockLength());
    for (uint32_t i = 0; i + 1 < meter.blockLength(); ++i) meter.process(tone[i], tone[i]);
    EXPECT_EQ(meter.integrated(), -180.0);
    meter.process(tone.back(), tone.back()); // completes the first block
    EXPECT_NEAR(meter.integrated(), 20.0 * std::log10(0.5), 0.05);
}

TEST(Loudness, NonFiniteInputIsGatedAwayNotBinned) {
    // Callers clean their input; a NaN that slips through poisons the filters, and every later
    // block must be dropped rather than written to a bin computed from NaN.
    for (const double bad : {std::nan(""), double(INFINITY)}) {
        Loudness meter(48000.0);
        const auto tone = test::sine(1000.0, 0.5, 48000.0, 48000);
        meter.process(bad, 0.0);
        for (const float x : tone) meter.process(x, x);
        const double lufs = meter.integrated();
        EXPECT_TRUE(lufs == -180.0 || std::isnan(lufs) || std::isinf(lufs)) << lufs;
        meter.clear();
        for (const float x : tone) meter.process(x, x);
        EXPECT_NEAR(meter.integrated(), 20.0 * std::log10(0.5), 0.01); // clear() recovers
    }
}

TEST(Loudness, ClearedMeterMeasuresLikeANewOne) {
    const Stereo first = gatedNoise(44100.0, 3);
    const Stereo second = gatedNoise(44100.0, 11);
    const auto feed = [](Loudness& meter, const Stereo& signal, size_t frames) {
        for (size_t i = 0; i < frames; ++i) meter.process(signal.left[i], signal.right[i]);
    };
    Loudness fresh(44100.0);
    feed(fresh, second, second.frames());

    for (const size_t usedFrames : {size_t{100}, size_t{20000}, first.frames()}) {
        SCOPED_TRACE(usedFrames);
        Loudness reused(44100.0);
        feed(reused, first, usedFrames);
        (void)reused.integrated();
        reused.clear();
        EXPECT_EQ(reused.integrated(), -180.0);
        feed(reused, second, second.frames());
        EXPECT_EQ(reused.integrated(), fresh.integrated());
    }
}

} // namespace
} // namespace kovix::dsp
