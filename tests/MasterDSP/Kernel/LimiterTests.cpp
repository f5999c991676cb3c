#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Compressor.h"
#include "KernelTestSupport.h"
#include "Measure/Ebur128Reference.h"

namespace kovix::test {
namespace {

constexpr double kRate = 48000.0;
constexpr size_t kFrames = 96000;

struct Drive {
    const char* name;
    Stereo signal;
};

// Signals whose peaks sit between samples or arrive without warning, at full scale.
std::vector<Drive> drives() {
    std::vector<Drive> list;
    Stereo noiseSignal(kFrames);
    noiseSignal.left = noise(1.0, kFrames, 21);
    noiseSignal.right = noise(1.0, kFrames, 22);
    list.push_back({"noise", noiseSignal});

    // fs/4 at 45 degrees: every sample is at 0.707 of the waveform's peak.
    Stereo quarter(kFrames);
    quarter.left = sine(kRate / 4.0, 1.0, kRate, kFrames, std::numbers::pi / 4.0);
    quarter.right = quarter.left;
    list.push_back({"fs/4 sine at 45 degrees", quarter});

    // Full-scale square bursts (alternating 200-sample half periods) after silence.
    Stereo bursts(kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        const bool on = (i / 4800) % 2 == 1;
        const float value = on ? ((i / 200) % 2 ? 1.0f : -1.0f) : 0.0f;
        bursts.left[i] = value;
        bursts.right[i] = -value;
    }
    list.push_back({"square bursts", bursts});
    return list;
}

KernelPtr drivenLimiter(bool truePeak) {
    auto kernel = makeKernel(kRate);
    KMSet(kernel.get(), KMInputGain, 12.0f);
    KMSet(kernel.get(), KMCeiling, -1.0f);
    KMSetMasterOptions(kernel.get(), truePeak ? 1 : 0, 0, 100.0f);
    KMSnapParameters(kernel.get());
    return kernel;
}

TEST(Limiter, TruePeakModeKeepsTheOutputBelowTheCeilingByLibebur128) {
    for (Drive& drive : drives()) {
        auto kernel = drivenLimiter(true);
        processInBlocks(kernel.get(), drive.signal, 480);
        const Ebur128Reading reading =
            ebur128Measure(drive.signal.left, &drive.signal.right, kRate);
        EXPECT_LE(reading.truePeakDb, -1.0) << drive.name;
        // The limiter really worked: the output sits close under the ceiling.
        EXPECT_GT(reading.truePeakDb, -3.0) << drive.name;
        // The sample peak bound of true-peak mode: the ceiling less 0.3 dB.
        EXPECT_LE(peakOf(drive.signal.left), std::pow(10.0, -1.3 / 20.0) + 1e-7) << drive.name;
        EXPECT_LE(KMTruePeak(kernel.get()), -1.0f) << drive.name;
    }
}

TEST(Limiter, SamplePeakModeKeepsEverySampleAtOrBelowTheCeiling) {
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    for (Drive& drive : drives()) {
        auto kernel = drivenLimiter(false);
        processInBlocks(kernel.get(), drive.signal, 512);
        EXPECT_LE(peakOf(drive.signal.left), ceiling + 1e-7) << drive.name;
        EXPECT_LE(peakOf(drive.signal.right), ceiling + 1e-7) << drive.name;
        EXPECT_GT(peakOf(drive.signal.left), ceiling * 0.9) << drive.name;
    }
}

// However far over full scale a tone arrives (60 to 760 dB), it leaves at the ceiling: never
// above it, and not silenced either.
TEST(Limiter, HoldsTheCeilingAtAnyFiniteLevel) {
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    for (double level : {1e3, 1e12, 1e15, 1e16, 1e17, 1e20, 1e30, 1e38}) {
        auto kernel = drivenLimiter(false);
        KMSet(kernel.get(), KMInputGain, 0.0f);
        KMSet(kernel.get(), KMRatio, 1.0f);
        KMSnapParameters(kernel.get());
        Stereo signal(9600);
        signal.left = signal.right = sine(997.0, level, kRate, 9600);
        processInBlocks(kernel.get(), signal, 512);
        EXPECT_LE(peakOf(signal.left, 4800), ceiling + 1e-7) << level;
        EXPECT_GT(peakOf(signal.left, 4800), ceiling * 0.99) << level;
    }
}

// A lone full-scale sample: already attenuated when it leaves L frames later, and the gain
// comes back with the 100 ms release.
TEST(Limiter, LookAheadCatchesASingleSampleAndReleases) {
    auto kernel = drivenLimiter(false);
    KMSet(kernel.get(), KMInputGain, 0.0f);
    KMSet(kernel.get(), KMRatio, 1.0f);
    KMSnapParameters(kernel.get());
    const uint32_t latency = KMLatency(kernel.get());
    Stereo signal(48000);
    for (size_t i = 0; i < signal.frames(); ++i) signal.left[i] = signal.right[i] = 0.1f;
    signal.left[1000] = signal.right[1000] = 1.0f;
    processInBlocks(kernel.get(), signal, 256);
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    EXPECT_NEAR(signal.left[1000 + latency], ceiling, 1e-6);
    // Right before the spike the gain is already down: the steady 0.1 is attenuated.
    EXPECT_LT(signal.left[1000 + latency - 1], 0.1f * 0.95f);
    EXPECT_LT(signal.left[1000 + latency + 480], 0.1f * 0.99f); // 10 ms later: still releasing
    EXPECT_NEAR(signal.left[47999], 0.1f, 1e-3);                // 1 s later: back to unity
}

TEST(Compressor, SoftKneeMeetsBothStraightBranches) {
    for (double ratio : {1.0, 1.5, 4.0, 6.0}) {
        const double slope = 1.0 - 1.0 / ratio;
        EXPECT_DOUBLE_EQ(dsp::compressorReductionDb(3.0, ratio), 3.0 * slope);
        EXPECT_DOUBLE_EQ(dsp::compressorReductionDb(-3.0, ratio), 0.0);
        EXPECT_DOUBLE_EQ(dsp::compressorReductionDb(10.0, ratio), 10.0 * slope);
        EXPECT_DOUBLE_EQ(dsp::compressorReductionDb(0.0, ratio), 9.0 * slope / 12.0);
        EXPECT_NEAR(dsp::compressorReductionDb(3.0 + 1e-9, ratio), 3.0 * slope, 1e-8);
        EXPECT_NEAR(dsp::compressorReductionDb(-3.0 + 1e-9, ratio), 0.0, 1e-12);
    }
}

// Steady tone, limiter out of the way: the level drop and the reduction meter follow the gain
// computer; ratio 1 only applies the makeup.
TEST(Compressor, SteadyToneSettlesAtTheGainComputersReduction) {
    struct Case {
        float ratio, makeup;
        double expectedGainDb;
    };
    // Peak -12 dBFS after the input gain, threshold -18: over = 6 dB.
    const Case cases[] = {{1.0f, 3.0f, 3.0}, {2.0f, 0.0f, -3.0}, {4.0f, 2.0f, 2.0 - 4.5}};
    for (const Case& c : cases) {
        auto kernel = makeKernel(kRate);
        KMSet(kernel.get(), KMRatio, c.ratio);
        KMSet(kernel.get(), KMMakeup, c.makeup);
        KMSet(kernel.get(), KMCeiling, 0.0f);
        KMSet(kernel.get(), KMInputGain, -12.0f);
        KMSnapParameters(kernel.get());
        Stereo signal(48000);
        // Square wave: its envelope is flat, so the follower settles exactly on the peak.
        for (size_t i = 0; i < signal.frames(); ++i)
            signal.left[i] = signal.right[i] = (i / 50) % 2 ? 1.0f : -1.0f;
        processInBlocks(kernel.get(), signal, 512);
        const double peakDb = dbOf(std::fabs(signal.left[47990]));
        EXPECT_NEAR(peakDb, -12.0 + c.expectedGainDb, 0.05) << c.ratio;
        const double expectedReduction = c.ratio == 1.0f ? 0.0 : c.makeup - c.expectedGainDb;
        EXPECT_NEAR(KMReduction(kernel.get()), expectedReduction, 0.05) << c.ratio;
    }
}

// Mix 0 hands the untouched input to the limiter: gain, shelves, width and EQ are inaudible.
TEST(Compressor, MixZeroPassesTheRawInputThroughTheLimiter) {
    auto kernel = makeKernel(kRate);
    KMSet(kernel.get(), KMMix, 0.0f);
    KMSet(kernel.get(), KMInputGain, 9.0f);
    KMSet(kernel.get(), KMLowShelf, 6.0f);
    KMSet(kernel.get(), KMCeiling, 0.0f);
    KMSetMasterOptions(kernel.get(), 0, 0, 200.0f);
    KMSetEQBand(kernel.get(), 2, 1, 750.0f, 12.0f, 1.0f);
    KMSnapParameters(kernel.get());
    Stereo input(20000);
    input.left = noise(0.3, 20000, 5);
    input.right = noise(0.2, 20000, 6);
    Stereo output = input;
    processInBlocks(kernel.get(), output, 512);
    const uint32_t latency = KMLatency(kernel.get());
    for (size_t i = latency; i < input.frames(); ++i) {
        ASSERT_EQ(output.left[i], input.left[i - latency]) << i;
        ASSERT_EQ(output.right[i], input.right[i - latency]) << i;
    }
}

} // namespace
} // namespace kovix::test
