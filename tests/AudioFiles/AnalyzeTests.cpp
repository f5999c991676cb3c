// analyze against independent references: integrated loudness and true peak from libebur128
// (0.05 LU; 0.25 dB at 44.1 and 48 kHz), sample peak and RMS from sox stats (0.01 dB).

#include "AudioFiles.h"
#include "FixtureFolder.h"
#include "MasterError.h"
#include "References.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

struct AnalyzeCase {
    const char* name;
    std::string options; // sox format options before -n
    std::string synth;
    unsigned channels;
    double rate;
};

class AnalyzeTable : public testing::TestWithParam<AnalyzeCase> {};

TEST_P(AnalyzeTable, AgreesWithLibebur128AndSoxStats) {
    const auto& c = GetParam();
    FixtureFolder folder;
    const auto file = folder / "song.wav";
    soxSynth(file, c.options, c.synth);

    std::vector<double> fractions;
    const auto profile = AudioFiles::analyze(file, [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(profile.name, "song.wav");
    EXPECT_EQ(profile.channelCount, c.channels);

    // A mono file is fed as the same channel on both sides, which the analyser measures as one
    // channel, as BS.1770 does for mono.
    const auto reference = ebur128Of(file, c.channels, c.rate);
    ASSERT_TRUE(profile.lufs.has_value());
    EXPECT_NEAR(*profile.lufs, reference.lufs, 0.05);
    ASSERT_TRUE(profile.truePeak.has_value());
    EXPECT_NEAR(*profile.truePeak, reference.truePeakDb, 0.25);

    const auto stats = soxStatsOf(file);
    EXPECT_NEAR(profile.peak, stats.peakDb, 0.01);
    EXPECT_NEAR(profile.rms, stats.rmsDb, 0.01);

    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Signals, AnalyzeTable,
                         testing::Values(AnalyzeCase{"PinkNoiseStereo44k", "-r 44100 -c 2 -b 24",
                                                     "3 pinknoise gain -6", 2, 44100},
                                         AnalyzeCase{"TonesMono48k", "-r 48000 -c 1 -b 16",
                                                     "2.5 sine 997 gain -9", 1, 48000},
                                         AnalyzeCase{"SweepStereo48kFloat",
                                                     "-r 48000 -c 2 -b 32 -e floating-point",
                                                     "2 sine 100-9000 gain -3", 2, 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Analyze, AFileWithoutFramesReportsNoProgressAndIsSilent) {
    FixtureFolder folder;
    const auto file = folder / "empty.wav";
    platform::createWavWriter(file, {44100, 2, 16, false})->close();
    int calls = 0;
    try {
        AudioFiles::analyze(file, [&](double) { ++calls; });
        FAIL() << "measured";
    } catch (const models::MasterError& error) {
        EXPECT_EQ(error.kind(), models::MasterError::Kind::silent);
    }
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace kovix::test
