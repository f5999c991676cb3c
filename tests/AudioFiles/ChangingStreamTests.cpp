// Streams whose format changes on the way, and streams whose stated length is a guess: raw ADTS
// AAC pieces joined with cat, as they arrive from cut-and-paste tools. Every such file opens,
// reads to its end and is analysed; ffmpeg's own decode of the same stream is the reference
// for its length.

#include "AudioFiles.h"
#include "FixtureFolder.h"
#include "StreamReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

constexpr double rate = 44100;

// An ADTS AAC piece encoded by ffmpeg from a 16-bit sox synthesis.
void adtsPiece(const std::filesystem::path& file, int sampleRate, int channels,
               const std::string& synth, const std::string& bitrate = "128k") {
    const std::filesystem::path wav = file.string() + ".wav";
    soxSynth(wav, "-r " + std::to_string(sampleRate) + " -c " + std::to_string(channels) + " -b 16",
             synth);
    run("ffmpeg -v error -i " + quoted(wav) + " -c:a aac -b:a " + bitrate + " -f adts " +
        quoted(file));
}

std::filesystem::path joined(const FixtureFolder& folder,
                             const std::vector<std::filesystem::path>& pieces) {
    const auto file = folder / "joined.m4a";
    std::ofstream out(file, std::ios::binary);
    for (const auto& piece : pieces) {
        const auto bytes = fileBytes(piece);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    return file;
}

struct Span {
    double from, to; // seconds
};

float peakOf(const std::vector<float>& channel, Span span) {
    float peak = 0;
    for (auto i = std::size_t(span.from * rate); i < std::size_t(span.to * rate); ++i)
        peak = std::max(peak, std::fabs(channel[i]));
    return peak;
}

bool channelsEqual(const Decoded& d, Span span) {
    for (auto i = std::size_t(span.from * rate); i < std::size_t(span.to * rate); ++i)
        if (d.channels[0][i] != d.channels[1][i]) return false;
    return true;
}

// A mono part feeds both channels at its own level (−6 dBFS sine: peak 0.5), not lowered by a
// mixdown's −3 dB.
void expectMonoPart(const Decoded& d, Span span) {
    EXPECT_TRUE(channelsEqual(d, span));
    EXPECT_NEAR(peakOf(d.channels[0], span), 0.5, 0.03);
}

// Stereo then mono, and mono then stereo: one second each.
TEST(ChangingStream, ChannelChangeReadsAsStereoWithTheMonoPartOnBothSides) {
    for (const bool monoFirst : {false, true}) {
        SCOPED_TRACE(monoFirst ? "mono, then stereo" : "stereo, then mono");
        FixtureFolder folder;
        adtsPiece(folder / "s.aac", 44100, 2, "1 sine 440 sine 660 gain -6");
        adtsPiece(folder / "m.aac", 44100, 1, "1 sine 1000 gain -6");
        const auto file = monoFirst ? joined(folder, {folder / "m.aac", folder / "s.aac"})
                                    : joined(folder, {folder / "s.aac", folder / "m.aac"});

        const Decoded d = readWhole(file);
        ASSERT_EQ(d.channels.size(), 2u);
        EXPECT_EQ(d.frames(), ffmpegFrames(file));
        const Span first{0.2, 0.8}, second{1.3, 1.9};
        expectMonoPart(d, monoFirst ? first : second);
        EXPECT_FALSE(channelsEqual(d, monoFirst ? second : first)) << "the stereo part";
        EXPECT_NO_THROW(AudioFiles::analyze(file, [](double) {}));
    }
}

// Zero crossings upwards per second over the span: the frequency of a sine.
double frequencyOf(const std::vector<float>& channel, Span span) {
    int crossings = 0;
    for (auto i = std::size_t(span.from * rate) + 1; i < std::size_t(span.to * rate); ++i)
        crossings += channel[i - 1] < 0 && channel[i] >= 0 ? 1 : 0;
    return crossings / (span.to - span.from);
}

TEST(ChangingStream, RateChangeIsResampledToTheRateTheStreamOpensWith) {
    FixtureFolder folder;
    adtsPiece(folder / "a.aac", 44100, 2, "1 sine 1000 gain -6");
    adtsPiece(folder / "b.aac", 48000, 2, "1 sine 1000 gain -6");
    const auto file = joined(folder, {folder / "a.aac", folder / "b.aac"});

    auto reader = AudioFiles::open(file);
    EXPECT_EQ(reader->sampleRate(), rate);
    const Decoded d = readWhole(file);
    // Both seconds at 44.1 kHz, each with the encoder's priming and padding; ffmpeg resamples
    // the second part the same way, give or take its resampler's edges.
    EXPECT_NEAR(double(d.frames()), double(ffmpegFrames(file)), 64);
    EXPECT_GT(d.frames(), std::int64_t(2 * rate));
    EXPECT_NEAR(frequencyOf(d.channels[0], {0.2, 0.8}), 1000, 4);
    EXPECT_NEAR(frequencyOf(d.channels[0], {1.3, 1.9}), 1000, 4);
    EXPECT_NEAR(peakOf(d.channels[1], {1.3, 1.9}), 0.5, 0.03);
    EXPECT_NO_THROW(AudioFiles::analyze(file, [](double) {}));
}

// The ADTS demuxer guesses the length from the bitrate of the first packets: two seconds at
// 320 kbit/s followed by eight at 32 kbit/s claim about three seconds in all.
TEST(EstimatedLength, StreamIsReadToItsEndNotToTheGuess) {
    FixtureFolder folder;
    adtsPiece(folder / "a.aac", 44100, 2, "2 whitenoise gain -3", "320k");
    adtsPiece(folder / "b.aac", 44100, 2, "8 sine 440 gain -6", "32k");
    const auto file = joined(folder, {folder / "a.aac", folder / "b.aac"});

    const Decoded d = readWhole(file);
    EXPECT_EQ(d.frames(), ffmpegFrames(file));
    ASSERT_GT(d.frames(), std::int64_t(10 * rate));
    EXPECT_GT(peakOf(d.channels[0], {9.0, 9.9}), 0.25) << "the last second holds the sine";
}

// A raw AAC stream whose last frame was cut short (a broken download) reads what is there, as a
// cut WAV does, to the frames ffmpeg decodes from it.
TEST(EstimatedLength, AStreamCutShortReadsWhatIsThere) {
    FixtureFolder folder;
    const auto file = folder / "cut.aac";
    adtsPiece(file, 44100, 2, "10 sine 440 gain -6");
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 37);

    const Decoded d = readWhole(file);
    EXPECT_EQ(d.frames(), ffmpegFrames(file));
    ASSERT_GT(d.frames(), std::int64_t(9.9 * rate));
    EXPECT_GT(peakOf(d.channels[0], {9.0, 9.9}), 0.25) << "the end of the song is there";
    EXPECT_NO_THROW(AudioFiles::analyze(file, [](double) {}));
}

} // namespace
} // namespace kovix::test
