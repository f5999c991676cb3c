// Background jobs, song and reference imports, stems and the stereo/stem mode, on virtual time
// with fixtures made by sox.
#include "FileTestSupport.h"

#include "ProgressThrottle.h"
#include "References.h"

#include "MasterError.h"

#include <algorithm>
#include <cmath>

namespace kovix::workflow::test {
namespace {

using namespace std::chrono_literals;
using kovix::test::run;
using kovix::test::soxSynth;

const QString failedStatus = QStringLiteral("Vorgang konnte nicht abgeschlossen werden.");

// Takes the expected text from the error type itself, so the test compares against whatever
// wording MasterError produces for that kind.
QString message(models::MasterError::Kind kind) {
    return QString::fromUtf8(models::MasterError(kind).what());
}

// The clock is injected as a lambda reading `now`, so each loop step moves time by hand. Traced: 0
// ms is the first report and passes; 50 ms and 100 ms are at most a tenth of a second after it and
// are held; 110 ms is more than a tenth after 0 ms and passes. The 100 ms case shows the bound is
// strict.
TEST(ProgressThrottle, ForwardsTheFirstReportAndThenOnlyAfterMoreThanATenth) {
    std::chrono::steady_clock::time_point now{};
    ProgressThrottle throttle([&] { return now; });
    std::vector<bool> admitted;
    for (const auto at : {0ms, 50ms, 100ms, 110ms}) {
        now = std::chrono::steady_clock::time_point(at);
        admitted.push_back(throttle.admit());
    }
    EXPECT_EQ(admitted, (std::vector<bool>{true, false, false, true}));
}

// A 1.5 s stereo song is imported as the song, then a mono 1 s reference at another rate is
// imported, and the test checks that neither import creates an undo step.
TEST(Imports, SongImportAnalysesOffTheMainThreadAndIsNoUndoStep) {
    FileFixture f;
    const auto song = sine(f.folder, "Mix 1.wav", "-r 44100 -c 2 -b 16", 1.5);
    f.panels->answer({song});
    f.model->importAudio(false);
    // Busy straight after the call, before any settle: the analysis runs on another thread and its
    // outcome only lands through the hand-over.
    EXPECT_TRUE(f.model->busy());
    EXPECT_EQ(f.model->status(), QStringLiteral("Song wird analysiert …"));
    ASSERT_TRUE(f.finishJob());

    const auto& request = f.panels->requests.at(0);
    EXPECT_EQ(request.kind, PanelKind::audio);
    EXPECT_EQ(request.message, QStringLiteral("Ungemasterten Mix auswählen"));
    // The bracketed pattern matches the extension in any letter case.
    EXPECT_TRUE(request.filters.contains(QStringLiteral("*.[Ww][Aa][Vv]")));
    EXPECT_EQ(f.model->status(), QStringLiteral("Song analysiert: Mix 1.wav"));
    ASSERT_TRUE(f.model->session().song);
    EXPECT_EQ(f.model->session().song->name, "Mix 1.wav");
    EXPECT_NEAR(f.model->duration(), 1.5, 1e-3);
    EXPECT_DOUBLE_EQ(f.model->progress(), 1);
    EXPECT_FALSE(f.model->canUndo());
    // The job has ended but the preview build it started has not. Its completion arrives in a
    // later settle, which finishBuild waits for.
    EXPECT_TRUE(f.model->startingPlayback()); // the preview is being built for listening
    ASSERT_TRUE(f.finishBuild());
    EXPECT_EQ(f.model->status(),
              QStringLiteral("Hörvorschau bereit. Original oder Master zum Abspielen wählen."));

    // A reference import leaves the song and its preview alone.
    const auto songProfile = f.model->session().song;
    f.panels->answer({sine(f.folder, "Ref.wav", "-r 48000 -c 1 -b 24", 1)});
    // `true` asks for the reference panel; the second request in the log must carry its message.
    f.model->importAudio(true);
    ASSERT_TRUE(f.finishJob());
    EXPECT_EQ(f.panels->requests.at(1).message, QStringLiteral("Referenzsong auswählen"));
    EXPECT_EQ(f.model->status(), QStringLiteral("Referenz analysiert: Ref.wav"));
    ASSERT_TRUE(f.model->session().reference);
    EXPECT_EQ(f.model->session().song, songProfile);
    // There is still one output, from the song's preview, so the reference import built no preview
    // of its own.
    EXPECT_EQ(f.outputCount(), 1u);
    EXPECT_FALSE(f.model->canUndo());
}

// No answer is queued, so every panel returns nothing, which counts as a cancel. The two requests
// are still logged, one per panel.
TEST(Imports, ACancelledPanelChangesNothing) {
    FileFixture f;
    const QString status = f.model->status();
    f.model->importAudio(false);
    f.model->importStems();
    EXPECT_EQ(f.panels->requests.size(), 2u);
    EXPECT_FALSE(f.model->busy());
    EXPECT_EQ(f.model->status(), status);
    EXPECT_FALSE(f.model->error());
}

TEST(Imports, UnusableFilesFailTheJobWithTheirMessage) {
    FileFixture f;
    const auto threeChannels = sine(f.folder, "three.wav", "-r 44100 -c 3 -b 16", 1);
    const auto lowRate = sine(f.folder, "low.wav", "-r 4000 -c 1 -b 16", 1);
    const auto text = f.folder / "notes.wav";
    // Writes text into a file with a .wav name, so the name passes the panel but decoding fails.
    run("echo 'kein Audio' > " + kovix::test::quoted(text));
    const struct {
        std::filesystem::path file;
        QString error;
    } cases[] = {
        {threeChannels, message(models::MasterError::Kind::unsupported)},
        {lowRate, message(models::MasterError::Kind::unsupported)},
        {text,
         QStringLiteral("Die Datei „notes.wav“ konnte nicht als Audiodatei geöffnet werden.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        // Clears the previous case's error so the check below proves that this file raised its own
        // error.
        f.model->clearError();
        f.panels->answer({c.file});
        f.model->importAudio(false);
        ASSERT_TRUE(f.finishJob());
        ASSERT_TRUE(f.model->error());
        EXPECT_EQ(*f.model->error(), c.error);
        EXPECT_EQ(f.model->status(), failedStatus);
        EXPECT_FALSE(f.model->busy());
        // Progress reads 1 even when the job fails, as it does after a success.
        EXPECT_DOUBLE_EQ(f.model->progress(), 1);
        EXPECT_FALSE(f.model->session().song);
        EXPECT_FALSE(f.model->startingPlayback());
    }
}

// Stems of a second each at 8 kHz: quick to decode and sum.
std::vector<std::filesystem::path> stems(const kovix::test::FixtureFolder& folder,
                                         const std::string& prefix, int count,
                                         const std::string& rate = "8000") {
    // Mono 16-bit one-second sines named prefix0.wav, prefix1.wav and so on, all at the same rate
    // unless `rate` is given.
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i)
        files.push_back(
            sine(folder, prefix + std::to_string(i) + ".wav", "-r " + rate + " -c 1 -b 16", 1));
    return files;
}

// The stems last 1, 2 and 1.5 s and mix mono with stereo and WAV with AIFF. The expected sum of 2
// s matches the longest stem.
TEST(Stems, ThreeStemsOfDifferentLengthsGiveTheSumAndOneSynchronousPreview) {
    FileFixture f;
    const auto drums = sine(f.folder, "Drums.wav", "-r 44100 -c 2 -b 16", 1);
    const auto bass = sine(f.folder, "Bass.wav", "-r 44100 -c 1 -b 16", 2);
    const auto keys = sine(f.folder, "Keys.aiff", "-r 44100 -c 2 -b 24", 1.5);
    f.panels->answer({drums, bass, keys});
    f.model->importStems();
    EXPECT_EQ(f.model->status(), QStringLiteral("Stems laden und gemeinsame Summe analysieren …"));
    EXPECT_TRUE(f.panels->requests.at(0).multiple);
    ASSERT_TRUE(f.finishJob());

    const auto session = f.model->session();
    EXPECT_EQ(session.mode, models::Mode::stems);
    ASSERT_EQ(session.stems.size(), 3u);
    EXPECT_EQ(session.stems[2].name, "Keys");
    EXPECT_EQ(session.stems[2].fileName, "Keys.aiff");
    ASSERT_TRUE(session.song);
    EXPECT_EQ(session.song->name, "Stem-Summe");
    EXPECT_NEAR(session.song->seconds, 2, 1e-3);
    EXPECT_TRUE(f.model->stemMode());
    ASSERT_TRUE(f.finishBuild());
    EXPECT_FALSE(f.model->error());
    EXPECT_EQ(f.model->status(),
              QStringLiteral("Stem-Vorschau bereit – alle Dateien laufen synchron."));
    EXPECT_NEAR(f.model->duration(), 2, 1e-3);

    // Level and mute edits reach the running preview in place: no new build, and muting every
    // stem silences what the output plays.
    f.model->listen(true);
    EXPECT_EQ(f.model->playing(), PreviewState::master);
    // Twenty cycles of 512 frames at full level, so there is audible output before the mutes.
    EXPECT_GT(f.pull(20), 0.01f);
    // The output count taken now is the baseline: any rebuild caused by the edits below would add
    // an output.
    const std::size_t builds = f.outputCount();
    for (const auto& stem : session.stems)
        f.model->updateStem(stem.id, [](models::StemTrack& s) { s.mute = true; });
    f.model->updateStem(session.stems[0].id, [](models::StemTrack& s) { s.level = -6; });
    EXPECT_FALSE(f.model->startingPlayback());
    EXPECT_EQ(f.outputCount(), builds);
    EXPECT_FALSE(f.model->session().song); // the sum no longer matches
    // The first pull is thrown away so the fade and the look-ahead delay have passed; only the
    // following ten cycles are measured.
    f.pull(30);                            // the mutes glide in, behind the limiter's look-ahead
    const float loudest = f.pull(10);
    EXPECT_LT(loudest, 1e-4f);

    // An invalid edit is dropped without a message.
    const auto before = f.model->session();
    // A level of 40 is refused, and the session stays equal to the copy taken before.
    f.model->updateStem(session.stems[0].id, [](models::StemTrack& s) { s.level = 40; });
    EXPECT_EQ(f.model->session(), before);
    EXPECT_FALSE(f.model->error());
}

// A stem's name is its file's name without extension, cut to 200 characters: a character
// outside the Basic Multilingual Plane at the cut stays whole.
TEST(Stems, NamesAreCutAtTwoHundredCharacters) {
    FileFixture f;
    // 199 ASCII characters followed by one supplementary-plane character reach the limit exactly
    // at that character. The expected name keeps it whole and drops "Rest".
    const std::string head(199, 'x');
    const auto file = sine(f.folder, head + "\U0001F3B8Rest.wav", "-r 44100 -c 1 -b 16", 1);
    f.panels->answer({file});
    f.model->importStems();
    ASSERT_TRUE(f.finishJob());
    ASSERT_FALSE(f.model->error()) << f.model->error()->toStdString();
    ASSERT_EQ(f.model->session().stems.size(), 1u);
    EXPECT_EQ(f.model->session().stems[0].name, head + "\U0001F3B8");
    EXPECT_TRUE(f.model->session().stems[0].valid());
}

// Ten stems are loaded first. A further seven would make 17, which is refused before any job
// starts: no finishJob, and busy is false. Six make exactly 16 and are accepted.
TEST(Stems, TheLimitIsSixteenStemsInAll) {
    FileFixture f;
    const auto files = stems(f.folder, "s", 13);
    f.panels->answer({files.begin(), files.begin() + 10});
    f.model->importStems();
    ASSERT_TRUE(f.finishJob());
    ASSERT_EQ(f.model->session().stems.size(), 10u);
    ASSERT_TRUE(f.finishBuild());

    // These are files 6 to 12. Files 6 to 9 are already loaded, and the later import of six of
    // them still reaches 16, so a file loaded again counts as another stem.
    std::vector<std::filesystem::path> seven(files.begin() + 6, files.end());
    f.panels->answer(seven);
    f.model->importStems();
    ASSERT_TRUE(f.model->error());
    EXPECT_EQ(*f.model->error(), QStringLiteral("Es sind maximal 16 Stems möglich."));
    EXPECT_EQ(f.model->session().stems.size(), 10u);
    EXPECT_FALSE(f.model->busy());

    f.model->clearError();
    f.panels->answer({seven.begin(), seven.begin() + 6});
    f.model->importStems();
    ASSERT_TRUE(f.finishJob());
    EXPECT_FALSE(f.model->error());
    EXPECT_EQ(f.model->session().stems.size(), 16u);
}

TEST(Stems, MixedRatesFailAndKeepTheOldStems) {
    FileFixture f;
    f.panels->answer(stems(f.folder, "a", 2));
    f.model->importStems();
    ASSERT_TRUE(f.finishJob());
    const auto before = f.model->session();

    // One 16 kHz file against two loaded 8 kHz stems. The whole import fails and the session
    // equals the copy taken before.
    f.panels->answer({sine(f.folder, "fast.wav", "-r 16000 -c 1 -b 16", 1)});
    f.model->importStems();
    ASSERT_TRUE(f.finishJob());
    ASSERT_TRUE(f.model->error());
    EXPECT_TRUE(f.model->error()->startsWith(QStringLiteral("Alle Stems brauchen dieselbe")));
    EXPECT_EQ(f.model->status(), failedStatus);
    EXPECT_EQ(f.model->session(), before);
}

TEST(Stems, RemovingTheSelectedStemUnselectsAndUndoBringsItBackWithItsAudio) {
    FileFixture f;
    f.panels->answer(stems(f.folder, "r", 3));
    f.model->importStems();
    ASSERT_TRUE(f.finishJob());
    ASSERT_TRUE(f.finishBuild());
    // Advancing virtual time closes the import's undo step, so the removals below are not merged
    // into it.
    f.loop->advance(500ms); // the import is an undo step of its own
    const auto removed = f.model->session().stems[1];
    const auto kept = f.model->session().stems[0].id;

    f.model->setSelectedStemID(kept);
    // Removing a stem that is not selected leaves the selection as it was.
    f.model->removeStem(f.model->session().stems[2].id);
    EXPECT_EQ(f.model->selectedStemID(), kept);
    f.model->setSelectedStemID(removed.id);
    // Again separates the steps, so the single undo below brings back only the second removal,
    // giving two stems.
    f.loop->advance(500ms);
    f.model->removeStem(removed.id);
    EXPECT_FALSE(f.model->selectedStemID());
    EXPECT_EQ(f.model->session().stems.size(), 1u);
    f.loop->advance(500ms);
    ASSERT_TRUE(f.finishBuild());

    f.model->undo();
    ASSERT_EQ(f.model->session().stems.size(), 2u);
    // The restored stem is equal to the removed one, including its id.
    EXPECT_EQ(f.model->session().stems[1], removed);
    ASSERT_TRUE(f.finishBuild());
    EXPECT_FALSE(f.model->error()); // the stem's audio was still there
    EXPECT_EQ(f.model->status(),
              QStringLiteral("Stem-Vorschau bereit – alle Dateien laufen synchron."));
}

TEST(Mode, SwitchingRestoresTheSongProfileOrAnalysesTheSongAgain) {
    FileFixture f;
    f.panels->answer({sine(f.folder, "Song.wav", "-r 8000 -c 2 -b 16", 1)});
    f.model->importAudio(false);
    ASSERT_TRUE(f.finishJob());
    ASSERT_TRUE(f.finishBuild());
    const auto songProfile = f.model->session().song;

    // Entering stem mode clears the song profile, and the status explains how stems should be
    // loaded.
    f.model->setMode(models::Mode::stems);
    EXPECT_FALSE(f.model->session().song);
    EXPECT_EQ(f.model->status(), QStringLiteral("Stems mit gemeinsamem Startpunkt laden. Kürzere "
                                                "Dateien werden am Ende mit Stille ergänzt."));
    // In stem mode the song button analyses the stem sum; without stems it only says so.
    f.model->importAudio(false);
    // Without stems this only sets an error. The panel log still holds just the first request, so
    // no panel opened.
    EXPECT_EQ(*f.model->error(), QStringLiteral("Bitte zuerst Stems laden."));
    EXPECT_EQ(f.panels->requests.size(), 1u);

    f.model->setMode(models::Mode::stereo);
    // Returning to stereo restores the earlier profile without a new analysis, which is why busy
    // stays false.
    EXPECT_EQ(f.model->session().song, songProfile);
    EXPECT_EQ(f.model->status(), QStringLiteral("Stereo-Mastering aktiv."));
    EXPECT_FALSE(f.model->busy());

    // The current mode, an unknown mode: nothing at all.
    const QString status = f.model->status();
    f.model->setMode(models::Mode::stereo);
    // An unknown raw mode changes nothing, just like setting the current mode again; the status is
    // unchanged.
    f.model->setMode(models::modeFromRawValue("Mono"));
    EXPECT_EQ(f.model->status(), status);
}

} // namespace
} // namespace kovix::workflow::test
