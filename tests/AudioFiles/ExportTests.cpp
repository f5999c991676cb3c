// The mastering export against libebur128 and the file itself: with normalisation the master
// lies within 0.2 of its RMS or LUFS target and never above the ceiling + 0.005 dB; without it,
// one pass and no gain upwards; a peak check failing three times leaves the destination as it
// was; the result describes the destination; only the destination remains.

#include "AudioErrors.h"
#include "ExportFixture.h"
#include "Faults.h"
#include "MasterError.h"
#include "References.h"
#include "StreamReading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;
using models::Session;

struct TargetCase {
    const char* name;
    bool music; // else pink noise
    bool m4a;   // the song encoded as AAC, which the export decodes once and keeps in memory
    const char* mode;
    double target;
    int bits;
    bool beyondHeadroom; // the target lies above what the song's peaks allow without limiting
};

class NormalisedExport : public ExportTest, public testing::WithParamInterface<TargetCase> {};

TEST_P(NormalisedExport, MeetsTheTargetBelowTheCeiling) {
    const auto& c = GetParam();
    const auto wav = folder / "song.wav";
    if (c.music)
        run(musicLike(4, 44100, wav));
    else
        soxSynth(wav, "-r 48000 -c 2 -b 24", "4 pinknoise gain -20");
    const auto song = c.m4a ? folder / "song.m4a" : wav;
    if (c.m4a) run("ffmpeg -v error -i " + quoted(wav) + " -c:a aac -b:a 256k " + quoted(song));
    Session session;
    session.loudnessMode = models::loudnessModeFromRawValue(c.mode);
    (std::string(c.mode) == "LUFS" ? session.targetLUFS : session.targetRMS) = c.target;
    session.exportOptions.bits = c.bits;
    const auto destination = destinationFolder() / "song-Master.wav";

    std::vector<double> fractions;
    WriterLog log;
    const auto result = AudioFiles::exportMaster(
        song, destination, session, [&](double f) { fractions.push_back(f); }, log.io());
    // Where the static gain alone reaches the target below the ceiling, one pass is enough;
    // louder targets move the makeup into the limiter over further passes.
    if (c.beyondHeadroom)
        EXPECT_GE(log.floatWriters(), 2);
    else
        EXPECT_EQ(log.floatWriters(), 1);

    const auto master = sndfileSamples(destination);
    const double rate = c.music ? 44100 : 48000;
    ASSERT_EQ(master.channels, 2);
    EXPECT_EQ(master.samples.size() / 2, std::size_t(rate * 4));
    const auto loudness = ebur128Of(master.samples, 2, rate);
    const auto levels = levelsOf(master.samples);
    EXPECT_NEAR(std::string(c.mode) == "LUFS" ? loudness.lufs : levels.rmsDb, c.target, 0.2);
    EXPECT_LE(levels.peakDb, session.settings.ceiling + 0.005);
    ASSERT_TRUE(result.profile.truePeak.has_value());
    EXPECT_LE(*result.profile.truePeak, session.settings.ceiling + 0.005);

    EXPECT_EQ(result.filename, "song-Master.wav");
    EXPECT_EQ(result.profile.name, "song-Master.wav");
    EXPECT_EQ(result.target, c.target);
    EXPECT_EQ(result.mode, c.mode);
    EXPECT_EQ(result.bits, c.bits);
    EXPECT_TRUE(result.normalized);
    EXPECT_EQ(result.ceiling, -1.0);
    EXPECT_NEAR(result.profile.rms, levels.rmsDb, 0.01);
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"out/song-Master.wav"});
}

INSTANTIATE_TEST_SUITE_P(
    Targets, NormalisedExport,
    testing::Values(TargetCase{"PinkNoiseRms", false, false, "RMS", -16, 24, false},
                    TargetCase{"PinkNoiseLufs", false, false, "LUFS", -14, 16, false},
                    TargetCase{"PinkNoiseLoudLufs", false, false, "LUFS", -9, 24, true},
                    TargetCase{"MusicLufs", true, false, "LUFS", -14, 24, false},
                    TargetCase{"MusicRms", true, false, "RMS", -20, 16, false},
                    TargetCase{"MusicM4aLufs", true, true, "LUFS", -11, 24, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Normalisation off: one render pass, and the static gain only ever lowers the level.
TEST_F(ExportTest, WithoutNormalisationOnePassAndNoGainUpwards) {
    const auto song = folder / "quiet.wav";
    soxSynth(song, "-r 44100 -c 2 -b 24", "3 pinknoise gain -30");
    Session session;
    session.exportOptions.normalize = false;
    WriterLog log;
    const auto result = AudioFiles::exportMaster(
        song, destinationFolder() / "m.wav", session, [](double) {}, log.io());
    EXPECT_EQ(log.floatWriters(), 1);
    AudioFiles::renderFloat(song, folder / "chain.wav", session.settings, session.eq, session.sound,
                            session.dynamics, [](double) {});
    const auto chain = AudioFiles::analyze(folder / "chain.wav", [](double) {});
    EXPECT_NEAR(result.profile.rms, chain.rms,
                0.01); // a quiet song stays as quiet as the chain made it
    EXPECT_FALSE(result.normalized);
}

// An MP3 whose header states no length (VBR written without a Xing header) is mastered whole:
// the master holds every frame that decodes, not the header's guess of about half of them.
TEST_F(ExportTest, Mp3WithoutAFrameCountIsMasteredWhole) {
    const auto wav = folder / "song.wav";
    const auto song = folder / "song.mp3";
    run(musicLike(10, 44100, wav));
    run("ffmpeg -v error -i " + quoted(wav) + " -c:a libmp3lame -q:a 2 -write_xing 0 " +
        quoted(song));
    const auto destination = destinationFolder() / "song-Master.wav";
    AudioFiles::exportMaster(song, destination, Session{}, [](double) {});

    const auto frames = std::int64_t(sndfileSamples(destination).samples.size() / 2);
    EXPECT_EQ(frames, AudioFiles::open(song)->lengthFrames());
    EXPECT_NEAR(double(frames), double(ffmpegFrames(song)), 1152) << "one MP3 frame";
    EXPECT_GE(frames, 10 * 44100);
}

// Every render pass reads the song opened for the first: a different song renamed over its path
// after that opening (a mix bounced again under the same name) changes nothing in the master.
TEST_F(ExportTest, ASongRenamedOverTheSourceDuringTheExportChangesNothing) {
    const auto song = folder / "song.wav";
    const auto other = folder / "other.wav";
    soxSynth(song, "-r 48000 -c 2 -b 24", "4 pinknoise gain -20");
    soxSynth(other, "-r 48000 -c 2 -b 24", "6 sine 440 gain -10");
    Session session;
    session.loudnessMode = models::LoudnessMode::lufs;
    session.targetLUFS = -9; // beyond the song's headroom: several passes
    AudioFiles::exportMaster(song, destinationFolder() / "alone.wav", session, [](double) {});

    WriterLog log;
    auto io = log.io();
    io.openReader = [&](const std::filesystem::path& file) {
        auto reader = platform::openAudioFileReader(file);
        if (file == song && std::filesystem::exists(other)) std::filesystem::rename(other, song);
        return reader;
    };
    AudioFiles::exportMaster(
        song, destinationFolder() / "swapped.wav", session, [](double) {}, io);
    ASSERT_GE(log.floatWriters(), 2) << "passes after the swap";
    EXPECT_FALSE(std::filesystem::exists(other)) << "the swap happened";
    EXPECT_EQ(sndfileSamples(destinationFolder() / "swapped.wav").samples,
              sndfileSamples(destinationFolder() / "alone.wav").samples);
}

// A measurement seam reads every written file's peak 1 dB above the ceiling: all three writes
// fail, each written 1.03 dB (the excess plus the margin) below the one before.
TEST_F(ExportTest, ThirdFailedPeakCheckLeavesTheDestinationUnchanged) {
    const auto song = folder / "song.wav";
    soxSynth(song, "-r 44100 -c 2 -b 24", "3 pinknoise gain -10");
    const auto destination = destinationFolder() / "master.wav";
    std::ofstream(destination) << "the earlier master";
    const auto before = fileBytes(destination);

    std::vector<double> realPeaks;
    const AudioFiles::FileMeasurement louder = [&](const std::filesystem::path& file) {
        auto profile = AudioFiles::analyze(file, [](double) {});
        realPeaks.push_back(*profile.truePeak);
        profile.truePeak = -1.0 + 1.0;
        profile.peak = -1.0 + 1.0;
        return profile;
    };
    try {
        AudioFiles::exportMaster(
            song, destination, Session{}, [](double) {}, {}, louder);
        FAIL() << "exported";
    } catch (const audio::DomainError& error) {
        EXPECT_EQ(error.domain(), "KOVIXMaster.Export");
        EXPECT_EQ(error.code(), 2);
        EXPECT_STREQ(error.what(),
                     "Die Spitzenprüfung konnte nicht eingehalten werden. Die bestehende Zieldatei "
                     "wurde nicht verändert.");
    }
    ASSERT_EQ(realPeaks.size(), 3u);
    EXPECT_NEAR(realPeaks[0] - realPeaks[1], 1.03, 0.01);
    EXPECT_NEAR(realPeaks[1] - realPeaks[2], 1.03, 0.01);
    EXPECT_EQ(fileBytes(destination), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"out/master.wav"});
}

// A destination that is the source, by its path or by its identity, is refused before anything
// is created.
TEST_F(ExportTest, ADestinationThatIsTheSourceIsRefusedAndNothingIsCreated) {
    const auto song = destinationFolder() / "song.wav";
    soxSynth(song, "-r 44100 -c 2 -b 16", "1 sine 440");
    std::filesystem::create_directory_symlink(destinationFolder(), folder / "linked");
    std::filesystem::create_hard_link(song, destinationFolder() / "hardlink.wav");
    std::filesystem::create_symlink(song, destinationFolder() / "symlink.wav");
    const auto before = fileBytes(song);
    const auto entries = leftovers();

    const std::vector<std::filesystem::path> sameFiles = {
        song,
        destinationFolder() / "." / ".." / "out" / "song.wav",
        folder / "linked" / "song.wav",
        destinationFolder() / "hardlink.wav",
        destinationFolder() / "symlink.wav",
    };
    for (const auto& destination : sameFiles) {
        SCOPED_TRACE(destination);
        try {
            AudioFiles::exportMaster(song, destination, Session{}, [](double) {});
            ADD_FAILURE() << "exported";
        } catch (const models::MasterError& error) {
            EXPECT_EQ(error.kind(), models::MasterError::Kind::sameFile);
        }
        EXPECT_EQ(leftovers(), entries);
        EXPECT_EQ(fileBytes(song), before);
    }
}

} // namespace
} // namespace kovix::test
