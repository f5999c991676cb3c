// Counting a compressed stream at opening: one walk over the file that reports how far it has
// come and stops at its next block once stop is asked, so quitting during an import of hours of
// MP3 never waits for the rest of the file.

#include "AudioFileReader.h"
#include "Cancellation.h"
#include "CountingProgress.h"
#include "FixtureFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <stop_token>
#include <thread>
#include <vector>

namespace kovix::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// `copies` times ten minutes of an 8 kbit/s MP3 without a frame count, joined as cat joins them:
// 600 KB each, whose frames mpg123 walks at about 30 MB a second.
fs::path longMp3(const FixtureFolder& folder, int copies) {
    const auto piece = folder / "piece.mp3";
    run("ffmpeg -v error -f lavfi -i sine=f=300:r=8000 -t 600 -ac 1 -c:a libmp3lame -b:a 8k "
        "-write_xing 0 -id3v2_version 0 " +
        quoted(piece));
    const auto bytes = fileBytes(piece);
    const auto file = folder / "long.mp3";
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < copies; ++i) out.write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

// A minute of raw ADTS AAC, about a megabyte.
fs::path minuteOfAdts(const FixtureFolder& folder) {
    const auto file = folder / "minute.aac";
    run("ffmpeg -v error -f lavfi -i sine=f=440:r=44100 -t 60 -ac 2 -c:a aac -b:a 128k -f adts " +
        quoted(file));
    return file;
}

// The open is asked to stop some way into its count (60 % of the time a whole open takes on this
// machine): it ends with Cancelled well before the count could have finished. Before, a second,
// uncancellable walk (mpg123's scan) followed the cancellable one and held the stop for seconds.
TEST(Counting, AnMp3OpenStopsSoonAfterTheRequest) {
    FixtureFolder folder;
    const auto file = longMp3(folder, 50);
    const auto start = Clock::now();
    platform::openAudioFileReader(file);
    const auto whole = Clock::now() - start;

    std::stop_source stop;
    auto opening = std::async(std::launch::async, [&] {
        const platform::CancellationScope scope(stop.get_token());
        try {
            platform::openAudioFileReader(file);
        } catch (const platform::Cancelled&) {
            return Clock::now();
        }
        return Clock::time_point{};
    });
    std::this_thread::sleep_for(whole * 6 / 10);
    const auto requested = Clock::now();
    stop.request_stop();
    const auto ended = opening.get();
    ASSERT_NE(ended, Clock::time_point{}) << "the open ran to its end";
    EXPECT_LT(ended - requested, std::chrono::milliseconds(500))
        << "a whole open took " << std::chrono::duration<double>(whole).count() << " s";
}

// The count reports how far it has walked while it runs, rising above 0 and up to its share of
// opening and reading the file, to the innermost scope; when that ends, the one around it hears
// the next open.
TEST(Counting, ProgressRisesWhileAStreamIsCounted) {
    FixtureFolder folder;
    const std::pair<const char*, fs::path> files[] = {{"MP3", longMp3(folder, 1)},
                                                      {"raw AAC", minuteOfAdts(folder)}};
    for (const auto& [kind, file] : files) {
        SCOPED_TRACE(kind);
        std::vector<double> outer, inner;
        const platform::CountingProgressScope outerScope([&](double done) { outer.push_back(done); });
        {
            const platform::CountingProgressScope innerScope(
                [&](double done) { inner.push_back(done); });
            platform::openAudioFileReader(file);
        }
        ASSERT_GE(inner.size(), 10u);
        EXPECT_GT(inner.front(), 0.0);
        EXPECT_TRUE(std::is_sorted(inner.begin(), inner.end()));
        EXPECT_LE(inner.back(), 0.5) << "reading the file is still to come";
        EXPECT_TRUE(outer.empty());
        platform::openAudioFileReader(file);
        EXPECT_EQ(outer, inner);
    }
}

} // namespace
} // namespace kovix::test
