// What a reader counts at opening is what it reads. The file is opened once: a FIFO or a longer
// file renamed over its path between counting and reading neither blocks the opening nor changes
// the song (ffmpeg's decode of the original is the reference for its length), and a rewind reads
// the opened file again. A stream whose channel count changes on the way reads to its end with
// the most channels any part has.

#include "AudioFileReader.h"
#include "Descriptor.h"
#include "FixtureFolder.h"
#include "LibraryReaders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>

namespace kovix::test {
namespace {

using platform::AudioFileReader;

constexpr double rate = 44100;

// An ADTS AAC piece encoded by ffmpeg from a sox sine at −6 dBFS.
void adtsPiece(const std::filesystem::path& file, int channels, const std::string& seconds,
               int frequency) {
    const std::filesystem::path wav = file.string() + ".wav";
    soxSynth(wav, "-r 44100 -c " + std::to_string(channels) + " -b 16",
             seconds + " sine " + std::to_string(frequency) + " gain -6");
    run("ffmpeg -v error -i " + quoted(wav) + " -c:a aac -b:a 256k -f adts " + quoted(file));
}

// Every channel of the reader to its end, in blocks.
std::vector<std::vector<float>> readAll(AudioFileReader& reader) {
    std::vector<std::vector<float>> all(reader.channelCount());
    std::vector<std::vector<float>> block(reader.channelCount(), std::vector<float>(8192));
    std::vector<float*> pointers;
    for (auto& plane : block) pointers.push_back(plane.data());
    while (const std::uint32_t got = reader.read(pointers.data(), 8192))
        for (std::size_t c = 0; c < block.size(); ++c)
            all[c].insert(all[c].end(), block[c].begin(), block[c].begin() + got);
    return all;
}

struct SwapCase {
    const char* name;
    bool fifo; // else a longer song
};

class SwapBetweenCountAndRead : public testing::TestWithParam<SwapCase> {};

TEST_P(SwapBetweenCountAndRead, ReadsWhatWasCounted) {
    FixtureFolder folder;
    const auto song = folder / "song.aac";
    const auto other = folder / "other";
    adtsPiece(song, 2, "1", 440);
    const std::int64_t songFrames = ffmpegFrames(song);
    if (GetParam().fifo)
        ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
    else
        adtsPiece(other, 2, "3", 660);

    platform::Descriptor fd(::open(song.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    auto opening = std::async(std::launch::async, [&] {
        return platform::openFFmpegReader(fd, song, [&] { std::filesystem::rename(other, song); });
    });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Free an opener waiting for a writer, so the test can end and report.
        ::close(::open(song.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "the reader opened the path again and waits for a writer";
    }
    const auto reader = opening.get();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthFrames(), songFrames);
    const auto all = readAll(*reader);
    EXPECT_EQ(std::int64_t(all[0].size()), songFrames) << "the song that was counted";
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwapBetweenCountAndRead,
                         testing::Values(SwapCase{"Fifo", true}, SwapCase{"LongerSong", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RewindCase {
    const char* name;
    const char* extension;
    std::string encode; // shell command turning {wav} into {file}; empty keeps the WAV
};

class RewindAfterASwap : public testing::TestWithParam<RewindCase> {};

// Each library reader reads its file again from frame 0 after a rewind, the same samples, though
// another song was renamed over the path meanwhile.
TEST_P(RewindAfterASwap, ReadsTheOpenedFileAgain) {
    const RewindCase& c = GetParam();
    FixtureFolder folder;
    const auto make = [&](const std::string& name, const std::string& synth) {
        const auto wav = folder / (name + ".wav");
        const auto file = folder / (name + c.extension);
        soxSynth(wav, "-r 44100 -c 2 -b 16", synth);
        std::string command = c.encode;
        for (const auto& [key, path] : {std::pair{"{wav}", wav}, std::pair{"{file}", file}})
            command.replace(command.find(key), std::string(key).size(), quoted(path));
        if (!c.encode.empty()) run(command);
        return file;
    };
    const auto song = make("song", "1 sine 440 gain -6");
    const auto other = make("other", "2 sine 660 gain -6");

    const auto reader = platform::openAudioFileReader(song);
    const auto first = readAll(*reader);
    ASSERT_GT(first[0].size(), 40000u);
    std::filesystem::rename(other, song);
    reader->rewind();
    EXPECT_EQ(reader->framePosition(), 0);
    EXPECT_EQ(readAll(*reader), first);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, RewindAfterASwap,
    testing::Values(RewindCase{"Sndfile", ".flac", "sox {wav} {file}"},
                    RewindCase{"Mpg123", ".mp3", "ffmpeg -v error -i {wav} -q:a 2 {file}"},
                    RewindCase{"FFmpeg", ".aac",
                               "ffmpeg -v error -i {wav} -c:a aac -f adts {file}"}),
    [](const auto& info) { return std::string(info.param.name); });

float peakOf(const std::vector<float>& channel, double from, double to) {
    float peak = 0;
    for (auto i = std::size_t(from * rate); i < std::size_t(to * rate); ++i)
        peak = std::max(peak, std::fabs(channel[i]));
    return peak;
}

// One second of 5.1 (440 Hz) and one of stereo (660 Hz), in both orders: six channels, the
// stereo part on the front left and right, the others silent there.
TEST(ChangingChannels, AStereoPartOfASixChannelStreamReadsWhole) {
    for (const bool sixFirst : {true, false}) {
        SCOPED_TRACE(sixFirst ? "six, then two" : "two, then six");
        FixtureFolder folder;
        adtsPiece(folder / "six.aac", 6, "1", 440);
        adtsPiece(folder / "two.aac", 2, "1", 660);
        const auto file = folder / "joined.aac";
        {
            std::ofstream out(file, std::ios::binary);
            for (const char* piece :
                 sixFirst ? std::array{"six.aac", "two.aac"} : std::array{"two.aac", "six.aac"}) {
                const auto bytes = fileBytes(folder / piece);
                out.write(bytes.data(), std::streamsize(bytes.size()));
            }
        }

        const auto reader = platform::openAudioFileReader(file);
        ASSERT_EQ(reader->channelCount(), 6u);
        EXPECT_EQ(reader->lengthFrames(), ffmpegFrames(file));
        std::vector<std::vector<float>> all;
        ASSERT_NO_THROW(all = readAll(*reader));
        ASSERT_EQ(std::int64_t(all[0].size()), reader->lengthFrames());

        const double stereoFrom = sixFirst ? 1.3 : 0.2;
        const double sixFrom = sixFirst ? 0.2 : 1.3;
        for (std::size_t c = 0; c < 6; ++c) {
            const float peak = peakOf(all[c], stereoFrom, stereoFrom + 0.6);
            if (c < 2)
                EXPECT_NEAR(peak, 0.5, 0.05) << "channel " << c;
            else
                EXPECT_EQ(peak, 0.0f) << "channel " << c;
        }
        EXPECT_NEAR(peakOf(all[0], sixFrom, sixFrom + 0.6), 0.5, 0.05);
    }
}

} // namespace
} // namespace kovix::test
