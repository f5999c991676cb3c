// MP3s whose header states no exact length: VBR written without a Xing header, CBR without an
// Info header, and pieces joined with cat, whose first header counts only the first piece. Each
// opens with the length that decodes (ffmpeg's decode of the same file is the reference, within
// one MP3 frame, as the decoders may differ in the encoder delay they drop), reads to that end,
// and is analysed; files with exact headers are the controls.

#include "AudioFiles.h"
#include "FixtureFolder.h"
#include "StreamReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

constexpr std::int64_t mp3FrameSamples = 1152;

struct Mp3Case {
    const char* name;
    std::string make; // shell command in the fixture folder writing "f.mp3"
    std::uint32_t channels;
    double rate;
};

class Mp3Length : public testing::TestWithParam<Mp3Case> {};

TEST_P(Mp3Length, IsTheLengthThatDecodes) {
    const Mp3Case& c = GetParam();
    FixtureFolder folder;
    run("cd " + quoted(folder.path()) + " && " + c.make);
    const auto file = folder / "f.mp3";

    const auto reader = AudioFiles::open(file);
    EXPECT_EQ(reader->channelCount(), c.channels);
    EXPECT_EQ(reader->sampleRate(), c.rate);
    EXPECT_NEAR(double(reader->lengthFrames()), double(ffmpegFrames(file)),
                double(mp3FrameSamples));

    const Decoded d = readWhole(file);
    ASSERT_GT(d.frames(), std::int64_t(c.rate));
    float lastHalfSecond = 0;
    for (auto i = d.frames() - std::int64_t(c.rate / 2); i < d.frames(); ++i)
        lastHalfSecond = std::max(lastHalfSecond, std::fabs(d.channels[0][std::size_t(i)]));
    EXPECT_GT(lastHalfSecond, 0.1f) << "the end of the song is there";
    EXPECT_NO_THROW(AudioFiles::analyze(file, [](double) {}));
}

// Pulsing pink noise written by sox as the 16-bit WAV `name`, as the start of a command.
std::string noise(const char* name, int rate, int channels, int seconds) {
    return "sox -R -r " + std::to_string(rate) + " -n -c " + std::to_string(channels) + " -b 16 " +
           name + " synth " + std::to_string(seconds) + " pinknoise tremolo 4 80 gain -6 && ";
}

std::string lame(const char* input, const std::string& options, const char* output) {
    return "ffmpeg -v error -i " + std::string(input) + " -c:a libmp3lame " + options + " " +
           output;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, Mp3Length,
    testing::Values(
        Mp3Case{"VbrWithoutXing",
                noise("a.wav", 44100, 2, 10) + lame("a.wav", "-q:a 2 -write_xing 0", "f.mp3"), 2,
                44100},
        Mp3Case{"Mono22kVbrWithoutXing",
                noise("m.wav", 22050, 1, 10) + lame("m.wav", "-q:a 2 -write_xing 0", "f.mp3"), 1,
                22050},
        Mp3Case{"CbrWithoutInfo",
                noise("a.wav", 44100, 2, 10) + lame("a.wav", "-b:a 128k -write_xing 0", "f.mp3"), 2,
                44100},
        Mp3Case{"VbrWithXingAndAPieceJoinedWithCat",
                noise("a.wav", 44100, 2, 10) + noise("b.wav", 44100, 2, 7) +
                    lame("a.wav", "-q:a 2", "x.mp3") + " && " + lame("b.wav", "-q:a 2", "y.mp3") +
                    " && (cat x.mp3 y.mp3 > f.mp3)",
                2, 44100},
        Mp3Case{"MonoThenStereoJoinedWithCat",
                noise("m.wav", 44100, 1, 3) + noise("a.wav", 44100, 2, 3) +
                    lame("m.wav", "-q:a 2", "x.mp3") + " && " + lame("a.wav", "-q:a 2", "y.mp3") +
                    " && (cat x.mp3 y.mp3 > f.mp3)",
                2, 44100},
        Mp3Case{"RateChangeJoinedWithCat",
                noise("a.wav", 44100, 2, 3) + noise("b.wav", 48000, 2, 3) +
                    lame("a.wav", "-q:a 2", "x.mp3") + " && " + lame("b.wav", "-q:a 2", "y.mp3") +
                    " && (cat x.mp3 y.mp3 > f.mp3)",
                2, 44100},
        Mp3Case{"VbrWithXing", noise("a.wav", 44100, 2, 10) + lame("a.wav", "-q:a 2", "f.mp3"), 2,
                44100},
        Mp3Case{"CbrWithInfo", noise("a.wav", 44100, 2, 10) + lame("a.wav", "-b:a 128k", "f.mp3"),
                2, 44100}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kovix::test
