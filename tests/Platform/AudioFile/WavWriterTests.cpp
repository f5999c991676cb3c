// The WAV writer against an independent reader (ffmpeg -f s32le): integer files hold exactly the
// grid steps they are given, including both ends of the range, where libsndfile's own float
// scaling by 2^(bits − 1) − 1 would re-round; float files hold the samples unchanged.

#include "DomainError.h"
#include "FixtureFolder.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kovix::test {
namespace {

using platform::WavFormat;

// Writes two channels (left = samples, right = their negation) and returns ffmpeg's reading.
std::vector<std::int32_t> writeAndReadBack(const FixtureFolder& folder, const WavFormat& format,
                                           const std::vector<float>& left) {
    // Right is the negation of left, so one list of steps checks both signs, and the top step's
    // negation checks the bottom end.
    std::vector<float> right(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) right[i] = -left[i];
    const auto file = folder / "written.wav";
    auto writer = platform::createWavWriter(file, format);
    const float* channels[2] = {left.data(), right.data()};
    // Write takes one pointer per channel and a frame count, here the length of left for both
    // channels.
    writer->write(channels, std::uint32_t(left.size()));
    writer->close();
    // The reading comes back interleaved: entry 2i is frame i of left, 2i + 1 of right.
    return ffmpegSamples(file);
}

TEST(WavWriter, IntegerFilesHoldTheGridStepsExactly) {
    FixtureFolder folder;
    for (int bits : {16, 24}) {
        SCOPED_TRACE(bits);
        // Scale is 2^(bits − 1): 32768 for 16 bits and 8388608 for 24, so k / scale lies exactly
        // on the grid.
        const double scale = std::ldexp(1.0, bits - 1);
        // The % keeps the step inside the range: for 16 bits −54321 % 32768 is −21553; for 24 bits
        // it stays −54321.
        const std::vector<std::int64_t> steps = {0,
                                                 1,
                                                 -1,
                                                 2,
                                                 12345,
                                                 -54321 % std::int64_t(scale),
                                                 std::int64_t(scale) - 1,
                                                 std::int64_t(scale) - 2,
                                                 -std::int64_t(scale) + 1};
        std::vector<float> left;
        // Float's 24-bit significand holds every k / scale exactly, even 8388607 / 8388608 at 24
        // bits.
        for (auto k : steps) left.push_back(float(double(k) / scale));
        const auto read = writeAndReadBack(folder, {44100, 2, bits, false}, left);
        ASSERT_EQ(read.size(), 2 * steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // An s32le reading puts the file's sample in the top bits, so a step k reads as k
            // shifted left by 32 − bits: step 1 at 16 bits reads as 65536.
            EXPECT_EQ(read[2 * i], steps[i] << (32 - bits)) << "step " << steps[i];
            EXPECT_EQ(read[2 * i + 1], -steps[i] << (32 - bits)) << "step " << -steps[i];
        }
    }
}

TEST(WavWriter, OffGridSamplesAreRoundedClippedAndNaNBecomesZero) {
    FixtureFolder folder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.4 and 0.6 grid steps sit either side of the halfway point between 0 and 1.
    const std::vector<float> left = {2.0f, -1.0f, 1.0f, nan, 0.4f / 32768, 0.6f / 32768};
    const auto read = writeAndReadBack(folder, {48000, 2, 16, false}, left);
    // Six frames of two channels.
    ASSERT_EQ(read.size(), 12u);
    // The 16-bit extremes 32767 and −32768 as an s32le reading shows them, 65536 times larger.
    const std::int32_t top = 32767 << 16, bottom = -32768 * 65536;
    // left: clipped to the top, −1 exactly (−32768), 1.0 clipped to 32767, NaN 0, 0.4 → 0, 0.6 → 1
    const std::vector<std::int32_t> expectedLeft = {top, bottom, top, 0, 0, 1 << 16};
    // right (negated): −2 → bottom, +1 → top, −1 → bottom, NaN 0, −0.4 → 0, −0.6 → −1
    const std::vector<std::int32_t> expectedRight = {bottom, top, bottom, 0, 0, -(1 << 16)};
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(read[2 * i], expectedLeft[i]) << i;
        EXPECT_EQ(read[2 * i + 1], expectedRight[i]) << i;
    }
}

TEST(WavWriter, FloatFilesHoldTheSamplesUnchanged) {
    FixtureFolder folder;
    const auto file = folder / "float.wav";
    // 1.5 here and −2.0 on the right lie outside ±1: a float file must keep them, where an integer
    // file clips.
    const std::vector<float> left = {0.1f, -0.25f, 1.5f, 1e-30f, -0.7f};
    const std::vector<float> right = {0.3f, 0.0f, -2.0f, 0.5f, 0.123456789f};
    // 32 bits with the last field true gives float samples, unlike the integer formats above.
    auto writer = platform::createWavWriter(file, {22050, 2, 32, true});
    const float* channels[2] = {left.data(), right.data()};
    writer->write(channels, 5);
    writer->close();
    // ffmpeg's f32le output is the file's float data itself.
    std::vector<float> read(10);
    FILE* pipe = popen(("ffmpeg -v error -i " + quoted(file) + " -f f32le -").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // Five frames of two channels make ten floats, interleaved as in the integer tests.
    EXPECT_EQ(fread(read.data(), sizeof(float), 10, pipe), 10u);
    pclose(pipe);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(read[2 * i], left[i]);
        EXPECT_EQ(read[2 * i + 1], right[i]);
    }
}

TEST(WavWriter, AFolderThatCannotBeWrittenIsAnAudioFileError) {
    FixtureFolder folder;
    try {
        // The folder "missing" is never created inside the fixture, so the file cannot be opened.
        platform::createWavWriter(folder / "missing" / "x.wav", {44100, 2, 24, false});
        FAIL() << "created";
    } catch (const platform::DomainError& error) {
        EXPECT_EQ(error.domain(), platform::audioFileDomain);
        EXPECT_EQ(error.code(), platform::audioFileWriteFailed);
        // The message names only the file, not its folder.
        EXPECT_EQ(std::string(error.what()),
                  "Die Audiodatei „x.wav“ konnte nicht geschrieben werden. Die Datei oder der "
                  "Ordner existiert nicht.");
    }
}

} // namespace
} // namespace kovix::test
