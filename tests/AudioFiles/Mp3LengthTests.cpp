// MP3s whose header states no exact length: VBR written without a Xing header, CBR without an
// Info header, pieces joined with cat, whose first header counts only the first piece, and files
// holding less than their header counts (a download cut short, a count ten times the audio).
// Each opens with the length that decodes (ffmpeg's decode of the same file is the reference),
// reads to that end and is analysed, without a word on the terminal. A whole file with a LAME
// tag matches ffmpeg exactly, the encoder's delay and padding removed; where the decoders differ
// by design the row allows one MP3 frame.

#include "AudioFiles.h"
#include "FixtureFolder.h"
#include "StreamReading.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

constexpr std::int64_t mp3FrameSamples = 1152;

struct Mp3Case {
    const char* name;
    std::string make; // shell command in the fixture folder writing "f.mp3"
    std::uint32_t channels;
    double rate;
    std::int64_t slack = 0; // frames by which ffmpeg's decode may differ
};

// What the process writes to its standard error (the terminal) while it lives.
class TerminalCapture {
public:
    TerminalCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~TerminalCapture() { restore(); }
    TerminalCapture(const TerminalCapture&) = delete;
    TerminalCapture& operator=(const TerminalCapture&) = delete;

    std::string text() {
        restore();
        std::string written;
        std::rewind(file_);
        for (int c = 0; (c = std::fgetc(file_)) != EOF;) written += char(c);
        return written;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::FILE* file_;
    int saved_;
};

class Mp3Length : public testing::TestWithParam<Mp3Case> {};

TEST_P(Mp3Length, IsTheLengthThatDecodes) {
    const Mp3Case& c = GetParam();
    FixtureFolder folder;
    run("cd " + quoted(folder.path()) + " && " + c.make);
    const auto file = folder / "f.mp3";

    TerminalCapture terminal;
    const auto reader = AudioFiles::open(file);
    EXPECT_NO_THROW(AudioFiles::analyze(file, [](double) {}));
    EXPECT_EQ(terminal.text(), "");
    EXPECT_EQ(reader->channelCount(), c.channels);
    EXPECT_EQ(reader->sampleRate(), c.rate);
    EXPECT_NEAR(double(reader->lengthFrames()), double(ffmpegFrames(file)), double(c.slack));

    const Decoded d = readWhole(file);
    ASSERT_GT(d.frames(), std::int64_t(c.rate));
    float lastHalfSecond = 0;
    for (auto i = d.frames() - std::int64_t(c.rate / 2); i < d.frames(); ++i)
        lastHalfSecond = std::max(lastHalfSecond, std::fabs(d.channels[0][std::size_t(i)]));
    EXPECT_GT(lastHalfSecond, 0.1f) << "the end of the song is there";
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

// Keeps the first `fraction` of x.mp3's bytes as f.mp3.
std::string cut(const char* fraction) {
    return " && (head -c $(( $(stat -c %s x.mp3) * " + std::string(fraction) +
           " )) x.mp3 > f.mp3)";
}

// ffmpeg decodes the frame the cut tore; mpg123 drops it, as it holds no whole frame.
constexpr std::int64_t tornFrame = mp3FrameSamples;
// Where pieces joined with cat meet, ffmpeg and mpg123 trim the first piece differently.
constexpr std::int64_t joint = mp3FrameSamples;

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
                2, 44100, joint},
        Mp3Case{"MonoThenStereoJoinedWithCat",
                noise("m.wav", 44100, 1, 3) + noise("a.wav", 44100, 2, 3) +
                    lame("m.wav", "-q:a 2", "x.mp3") + " && " + lame("a.wav", "-q:a 2", "y.mp3") +
                    " && (cat x.mp3 y.mp3 > f.mp3)",
                2, 44100, joint},
        Mp3Case{"RateChangeJoinedWithCat",
                noise("a.wav", 44100, 2, 3) + noise("b.wav", 48000, 2, 3) +
                    lame("a.wav", "-q:a 2", "x.mp3") + " && " + lame("b.wav", "-q:a 2", "y.mp3") +
                    " && (cat x.mp3 y.mp3 > f.mp3)",
                2, 44100, joint},
        Mp3Case{"VbrWithXing", noise("a.wav", 44100, 2, 10) + lame("a.wav", "-q:a 2", "f.mp3"), 2,
                44100},
        Mp3Case{"CbrWithInfo", noise("a.wav", 44100, 2, 10) + lame("a.wav", "-b:a 128k", "f.mp3"),
                2, 44100},
        Mp3Case{"VbrWithLameCutToTwoThirds",
                noise("a.wav", 44100, 2, 10) + lame("a.wav", "-q:a 2", "x.mp3") + cut("2 / 3"), 2,
                44100, tornFrame},
        Mp3Case{"CbrWithInfoCutInHalf",
                noise("a.wav", 44100, 2, 4) + lame("a.wav", "-b:a 128k", "x.mp3") + cut("1 / 2"), 2,
                44100, tornFrame},
        // The Xing frame count (after "Xing" and its four flag bytes) times ten.
        Mp3Case{"VbrWithLameClaimingTenTimesItsFrames",
                noise("a.wav", 44100, 2, 10) + lame("a.wav", "-q:a 2", "f.mp3") +
                    " && perl -0777 -pi -e "
                    "'s/Xing(.{4})(.{4})/\"Xing$1\".pack(\"N\",unpack(\"N\",$2)*10)/se' f.mp3",
                2, 44100}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kovix::test
