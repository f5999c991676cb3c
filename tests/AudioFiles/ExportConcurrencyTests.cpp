// Operations on different files share nothing: three exports running at the same time (from WAV
// through libsndfile, from AAC through FFmpeg, from MP3 through mpg123) give the same masters as
// one after the other. Run under ThreadSanitizer in CI.

#include "ExportFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

TEST_F(ExportTest, ConcurrencyThreeExportsAtOnceEqualThreeInTurn) {
    const auto wav = folder / "a.wav";
    const auto m4a = folder / "b.m4a";
    const auto mp3 = folder / "c.mp3";
    soxSynth(wav, "-r 44100 -c 2 -b 24", "1.5 pinknoise gain -12");
    run("ffmpeg -v error -i " + quoted(wav) + " -c:a aac -b:a 192k " + quoted(m4a));
    run("ffmpeg -v error -i " + quoted(wav) + " -q:a 2 " + quoted(mp3));
    const std::vector<std::filesystem::path> songs{wav, m4a, mp3};
    models::Session session;
    session.loudnessMode = models::LoudnessMode::lufs;
    session.targetLUFS = -10; // loud enough for more than one pass

    const auto exportAll = [&](const std::string& suffix, bool together) {
        const auto exportOne = [&](std::size_t song) {
            AudioFiles::exportMaster(songs[song],
                                     destinationFolder() / (std::to_string(song) + suffix), session,
                                     [](double) {});
        };
        if (together) {
            std::vector<std::thread> others;
            for (std::size_t song = 1; song < songs.size(); ++song)
                others.emplace_back(exportOne, song);
            exportOne(0);
            for (auto& other : others) other.join();
        } else {
            for (std::size_t song = 0; song < songs.size(); ++song) exportOne(song);
        }
    };
    exportAll("-together.wav", true);
    exportAll("-in-turn.wav", false);
    for (std::size_t song = 0; song < songs.size(); ++song)
        EXPECT_EQ(fileBytes(destinationFolder() / (std::to_string(song) + "-together.wav")),
                  fileBytes(destinationFolder() / (std::to_string(song) + "-in-turn.wav")))
            << songs[song];
    EXPECT_EQ(leftovers().size(), 2 * songs.size());
}

} // namespace
} // namespace kovix::test
