// Operations on different files share nothing: two exports running at the same time (one from
// WAV through libsndfile, one from AAC through FFmpeg) give the same masters as one after the
// other. Run under ThreadSanitizer in CI.

#include "ExportFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

TEST_F(ExportTest, ConcurrencyTwoExportsAtOnceEqualTwoInTurn) {
    const auto wav = folder / "a.wav";
    const auto m4a = folder / "b.m4a";
    soxSynth(wav, "-r 44100 -c 2 -b 24", "1.5 pinknoise gain -12");
    run("ffmpeg -v error -i " + quoted(wav) + " -c:a aac -b:a 192k " + quoted(m4a));
    models::Session session;
    session.loudnessMode = models::LoudnessMode::lufs;
    session.targetLUFS = -10; // loud enough for more than one pass

    const auto exportBoth = [&](const std::string& suffix, bool together) {
        const auto first = [&] {
            AudioFiles::exportMaster(wav, destinationFolder() / ("a" + suffix), session,
                                     [](double) {});
        };
        const auto second = [&] {
            AudioFiles::exportMaster(m4a, destinationFolder() / ("b" + suffix), session,
                                     [](double) {});
        };
        if (together) {
            std::thread other(second);
            first();
            other.join();
        } else {
            first();
            second();
        }
    };
    exportBoth("-together.wav", true);
    exportBoth("-in-turn.wav", false);
    EXPECT_EQ(fileBytes(destinationFolder() / "a-together.wav"),
              fileBytes(destinationFolder() / "a-in-turn.wav"));
    EXPECT_EQ(fileBytes(destinationFolder() / "b-together.wav"),
              fileBytes(destinationFolder() / "b-in-turn.wav"));
    EXPECT_EQ(leftovers().size(), 4u);
}

} // namespace
} // namespace kovix::test
