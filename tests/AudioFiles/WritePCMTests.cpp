// writePCM: the integer file, read back by ffmpeg (-f s32le), holds exactly the quantiser's
// output for the gained render, so every sample lies on the grid of its bit depth; equal inputs
// give equal files; 0 dB is exactly a factor of 1; a render whose audio ends before its stated
// length is a read error, not a shorter master.

#include "AudioFiles.h"
#include "Faults.h"
#include "FixtureFolder.h"

#include "KMEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

constexpr std::uint64_t ditherSeed = 219836901;

// A float render made by sox: stereo pink noise with peaks near full scale.
std::filesystem::path floatRender(const FixtureFolder& folder, int frames) {
    const auto file = folder / "render.wav";
    soxSynth(file, "-r 44100 -c 2 -b 32 -e floating-point",
             std::to_string(frames) + "s pinknoise gain 2");
    return file;
}

struct GridCase {
    int bits;
    bool dither;
    double gainDb;
};

class IntegerGrid : public testing::TestWithParam<GridCase> {};

TEST_P(IntegerGrid, FileHoldsExactlyTheQuantisersSteps) {
    const auto [bits, dither, gainDb] = GetParam();
    FixtureFolder folder;
    const auto render = floatRender(folder, 20000);
    const auto written = folder / "master.wav";
    AudioFiles::writePCM(render, written, gainDb, {bits, dither, true}, [](double) {});

    // The expected steps: the render times the 32-bit gain, through the quantiser from the seed.
    auto source = sndfileSamples(render);
    std::vector<float> left, right;
    for (std::size_t i = 0; i < source.samples.size(); i += 2) {
        left.push_back(source.samples[i] * float(std::pow(10.0, gainDb / 20.0)));
        right.push_back(source.samples[i + 1] * float(std::pow(10.0, gainDb / 20.0)));
    }
    std::uint64_t state = ditherSeed;
    KMQuantizePCM(left.data(), right.data(), std::uint32_t(left.size()), bits, dither, &state);

    const auto read = ffmpegSamples(written);
    ASSERT_EQ(read.size(), source.samples.size());
    const double scale = std::ldexp(1.0, bits - 1);
    std::size_t offGrid = 0, differing = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        offGrid += read[i] % (std::int32_t(1) << (32 - bits)) != 0;
        const float expected = (i % 2 == 0 ? left : right)[i / 2];
        const auto step = std::int64_t(std::lround(double(expected) * scale));
        differing += std::int64_t(read[i]) != step * (std::int64_t(1) << (32 - bits));
    }
    EXPECT_EQ(offGrid, 0u);
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Depths, IntegerGrid,
                         testing::Values(GridCase{16, true, -1.5}, GridCase{24, false, 0.7}),
                         [](const auto& info) {
                             return std::to_string(info.param.bits) +
                                    (info.param.dither ? "BitDither" : "Bit");
                         });

TEST(WritePCM, TwoWritesOfTheSameInputAreIdentical) {
    FixtureFolder folder;
    const auto render = floatRender(folder, 30000);
    for (const bool dither : {true, false}) {
        AudioFiles::writePCM(render, folder / "a.wav", -0.3, {16, dither, true}, [](double) {});
        AudioFiles::writePCM(render, folder / "b.wav", -0.3, {16, dither, true}, [](double) {});
        EXPECT_EQ(fileBytes(folder / "a.wav"), fileBytes(folder / "b.wav")) << dither;
    }
}

TEST(WritePCM, ZeroDecibelsIsExactlyAFactorOfOne) {
    FixtureFolder folder;
    const auto source = folder / "grid.wav";
    soxSynth(source, "-r 48000 -c 2 -b 24", "10000s pinknoise"); // already on the 24-bit grid
    AudioFiles::writePCM(source, folder / "copy.wav", 0.0, {24, false, true}, [](double) {});
    EXPECT_EQ(sndfileSamples(folder / "copy.wav").samples, sndfileSamples(source).samples);
}

TEST(WritePCM, AudioEndingEarlyIsAReadErrorNotAShortMaster) {
    FixtureFolder folder;
    const auto render = floatRender(folder, 20000);
    audio::AudioIO io;
    io.openReader =
        [](const std::filesystem::path& path) -> std::unique_ptr<platform::AudioFileReader> {
        return std::make_unique<OverstatingReader>(platform::openAudioFileReader(path), 5000);
    };
    try {
        AudioFiles::writePCM(
            render, folder / "master.wav", 0, {24, true, true}, [](double) {}, io);
        FAIL() << "a short master was written as success";
    } catch (const audio::DomainError& error) {
        EXPECT_EQ(error.code(), platform::audioFileReadFailed);
    }
}

} // namespace
} // namespace kovix::test
