// WAV export and project packages end to end: files made by sox, the export read back by
// libsndfile and measured by libebur128, packages saved and opened in a fresh model.
#include "FileTestSupport.h"

#include "References.h"

#include "MasterError.h"
#include "SessionJson.h"

#include <sndfile.h>

#include <fstream>

namespace kovix::workflow::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kovix::test::fileBytes;

struct WavFormat {
    int channels = 0;
    int rate = 0;
    int subtype = 0;
};

// Reads the header through libsndfile and closes the handle at once. The subtype is masked with
// SF_FORMAT_SUBMASK so that it compares directly to SF_FORMAT_PCM_24. If the file cannot be
// opened, the result is all zeros, so the checks on it fail instead of crashing.
WavFormat formatOf(const fs::path& file) {
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (handle == nullptr) return {};
    sf_close(handle);
    return {info.channels, info.samplerate, info.format & SF_FORMAT_SUBMASK};
}

// A song and a reference imported, as a user starts.
void importSongAndReference(FileFixture& f, const fs::path& song) {
    // The reference is made by the same generator, but its gain and treble are changed by sox, so
    // it differs from the song it is compared with.
    const auto reference = f.folder / "Reference.wav";
    kovix::test::run(kovix::test::musicLike(2, 44100, reference) + " gain -4 treble 6");
    // Each answer is queued before the command that opens the panel. The song is imported with
    // false, then the reference with true, and each job is awaited before the next import starts.
    f.panels->answer({song});
    f.model->importAudio(false);
    ASSERT_TRUE(f.finishJob());
    f.panels->answer({reference});
    f.model->importAudio(true);
    ASSERT_TRUE(f.finishJob());
    ASSERT_FALSE(f.model->error());
}

// Exports through the panel to this destination and waits for the job.
void exportTo(FileFixture& f, MasterModel& model, const fs::path& destination) {
    f.panels->answer({destination});
    model.exportWAV();
    ASSERT_TRUE(f.finishJob(model));
}

TEST(Export, StereoSessionFromImportToAMeasuredMaster) {
    FileFixture f;
    const auto song = f.folder / "My Song.wav";
    kovix::test::run(kovix::test::musicLike(2, 44100, song));
    importSongAndReference(f, song);
    ASSERT_TRUE(f.finishBuild());

    // The 500 ms pause is longer than the 0.4 s commit delay, so the suggestion becomes a step of
    // its own before the manual edit.
    f.model->suggest();
    f.loop->advance(500ms);
    const auto suggested = f.model->session();
    auto louder = f.model->editSettings();
    louder.input += 2;
    f.model->setEditSettings(louder);
    f.model->changed();
    // This wait commits the louder input as a second step, so one undo lands exactly on the
    // suggested settings and one redo brings the louder input back.
    f.loop->advance(500ms);
    f.model->undo();
    EXPECT_EQ(f.model->session().settings, suggested.settings);
    f.model->redo();
    EXPECT_EQ(f.model->session().settings.input, louder.input);

    const auto master = f.folder / "My Song-Master.wav";
    exportTo(f, *f.model, master);
    // The proposed name is the song's name with "-Master" added, and the filter accepts the
    // extension in any letter case.
    EXPECT_EQ(f.panels->requests.back().proposedName, QStringLiteral("My Song-Master.wav"));
    EXPECT_TRUE(f.panels->requests.back().filters.contains(QStringLiteral("*.[Ww][Aa][Vv]")));
    ASSERT_FALSE(f.model->error()) << f.model->error()->toStdString();
    EXPECT_EQ(f.model->status(),
              QStringLiteral("Export abgeschlossen und gemessen: My Song-Master.wav"));
    EXPECT_FALSE(f.model->exportSummary().isEmpty());
    // The master keeps the song's two channels and 44.1 kHz rate, and it is written as 24-bit PCM.
    const auto format = formatOf(master);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.rate, 44100);
    EXPECT_EQ(format.subtype, SF_FORMAT_PCM_24);
    const auto measured = kovix::test::ebur128Of(master, 2, 44100);
    // The true peak measured by libebur128 may exceed the ceiling by at most 0.05 dB.
    EXPECT_LE(measured.truePeakDb, f.model->session().settings.ceiling + 0.05);

    // The song itself is no destination: refused, and the song's bytes stay.
    const auto songBytes = fileBytes(song);
    // The song itself is chosen as the destination. The sameFile error text is expected, and
    // comparing the bytes from before and after shows the song was not overwritten.
    exportTo(f, *f.model, song);
    EXPECT_EQ(f.model->error(),
              QString::fromUtf8(models::MasterError(models::MasterError::Kind::sameFile).what()));
    EXPECT_EQ(f.model->status(), QStringLiteral("Vorgang konnte nicht abgeschlossen werden."));
    EXPECT_EQ(fileBytes(song), songBytes);
}

TEST(Export, APluginPresetThatChoseOriginalStillExportsTheMaster) {
    FileFixture f;
    const auto song = f.folder / "Song.wav";
    kovix::test::run(kovix::test::musicLike(1.5, 44100, song));
    f.panels->answer({song});
    f.model->importAudio(false);
    ASSERT_TRUE(f.finishJob());
    f.model->stop();

    auto preset = f.model->session();
    preset.settings.input = 4;
    preset.settings.bypass = 0;
    const auto processed = f.folder / "processed.kovimaster";
    // The same session is written twice through encodeSession, once with bypass 0 and once with
    // bypass 1, so the two presets differ only in that field.
    std::ofstream(processed) << models::encodeSession(preset);
    preset.settings.bypass = 1;
    const auto original = f.folder / "original.kovimaster";
    std::ofstream(original) << models::encodeSession(preset);

    f.model->loadPreset(processed);
    exportTo(f, *f.model, f.folder / "a.wav");
    f.model->loadPreset(original);
    EXPECT_EQ(f.model->session().settings.bypass, 1.0f);
    exportTo(f, *f.model, f.folder / "b.wav");
    ASSERT_FALSE(f.model->error());
    // The exports are equal byte for byte, so the export does not depend on the bypass value the
    // preset chose.
    EXPECT_EQ(fileBytes(f.folder / "a.wav"), fileBytes(f.folder / "b.wav"));
}

// There is nothing to export in either mode. Only the error text changes, and no panel is ever
// requested.
TEST(Export, WithoutMaterialOnlyTheErrorText) {
    FileFixture f;
    f.model->exportWAV();
    EXPECT_EQ(
        f.model->error(),
        QStringLiteral("Bitte einen Song als Datei laden. In der DAW kannst du direkt bouncen."));
    f.model->setMode(models::Mode::stems);
    f.model->exportWAV();
    EXPECT_EQ(f.model->error(), QStringLiteral("Bitte zuerst Stems laden."));
    EXPECT_TRUE(f.panels->requests.empty());
}

// Saves, opens in a new model and exports there again with dither off: the same bytes.
void roundTrip(FileFixture& f, const QString& proposedExportName) {
    // Dither is switched off before the first export, so this export and the one from the reopened
    // model can be compared byte for byte.
    auto session = f.model->session();
    session.exportOptions.dither = false;
    f.model->setSession(session);
    f.panels->answer({f.folder / "before.wav"});
    f.model->exportWAV();
    ASSERT_TRUE(f.finishJob());
    ASSERT_FALSE(f.model->error()) << f.model->error()->toStdString();
    EXPECT_EQ(f.panels->requests.back().proposedName, proposedExportName);

    const auto package = f.folder / "Mein Master.koviproject";
    f.panels->answer({package});
    f.model->saveProject();
    ASSERT_TRUE(f.finishJob());
    ASSERT_FALSE(f.model->error()) << f.model->error()->toStdString();
    EXPECT_EQ(f.model->status(),
              QStringLiteral("Projekt einschließlich Audiodateien gespeichert."));

    auto opened = f.makeModel();
    f.panels->answer({package});
    opened->openProject();
    ASSERT_TRUE(f.finishJob(*opened));
    ASSERT_FALSE(opened->error()) << opened->error()->toStdString();
    EXPECT_EQ(
        opened->status(),
        QStringLiteral("Projekt geladen – Audiodateien und Einstellungen wiederhergestellt."));
    models::Session expected = f.model->session();
    // The stems are matched by index, using the pointer difference from data(). Only fileName is
    // taken over from the opened session, so every other field must match what was saved.
    for (auto& stem : expected.stems) // the package keeps each stem's file under its own name
        stem.fileName = opened->session().stems.at(&stem - expected.stems.data()).fileName;
    EXPECT_EQ(opened->session(), expected);
    // A project that has just been opened has no undo or redo steps, and playback is starting for
    // it.
    EXPECT_FALSE(opened->canUndo());
    EXPECT_FALSE(opened->canRedo());
    EXPECT_TRUE(opened->startingPlayback());

    f.panels->answer({f.folder / "after.wav"});
    opened->exportWAV();
    ASSERT_TRUE(f.finishJob(*opened));
    ASSERT_FALSE(opened->error()) << opened->error()->toStdString();
    EXPECT_EQ(fileBytes(f.folder / "after.wav"), fileBytes(f.folder / "before.wav"));
    ASSERT_TRUE(f.finishBuild(*opened));
}

TEST(Projects, AStereoProjectOpensAsItWasSaved) {
    FileFixture f;
    const auto song = f.folder / "Song.wav";
    kovix::test::run(kovix::test::musicLike(1.5, 44100, song));
    importSongAndReference(f, song);
    f.model->suggest();
    roundTrip(f, QStringLiteral("Song-Master.wav"));
}

TEST(Projects, AStemProjectOpensAsItWasSaved) {
    FileFixture f;
    f.panels->answer({sine(f.folder, "Bass.wav", "-r 44100 -c 1 -b 16", 1.5),
                      sine(f.folder, "Keys.wav", "-r 44100 -c 2 -b 24", 1)});
    f.model->importStems();
    ASSERT_TRUE(f.finishJob());
    f.model->updateStem(f.model->session().stems[0].id, [](models::StemTrack& s) { s.level = -3; });
    roundTrip(f, QStringLiteral("Stem-Master.wav"));
}

TEST(Projects, OpeningWhileBusyOrFromACorruptManifestChangesNothing) {
    FileFixture f;
    importSong(f, *f.model);
    f.panels->answer({f.folder / "Mein Master.koviproject"});
    f.model->saveProject();
    ASSERT_TRUE(f.finishJob());

    // While an export runs, an opening is ignored without a text.
    f.panels->answer({f.folder / "out.wav"});
    // The export is started first. The opening requested while it runs leaves the export's status
    // in place and sets no error.
    f.model->exportWAV();
    f.model->openProjectURL(f.folder / "Mein Master.koviproject");
    EXPECT_EQ(f.model->status(),
              QStringLiteral("Master wird berechnet, normalisiert und geprüft …"));
    ASSERT_TRUE(f.finishJob());
    EXPECT_TRUE(f.model->status().startsWith(QStringLiteral("Export abgeschlossen")));

    // The manifest is overwritten with truncated JSON. The one-second wait lets any pending commit
    // run before the session is captured for comparison.
    std::ofstream(f.folder / "Mein Master.koviproject" / "Project.json") << "{\"format\": 1, \"ses";
    f.loop->advance(1s);
    const auto session = f.model->session();
    f.model->openProjectURL(f.folder / "Mein Master.koviproject");
    ASSERT_TRUE(f.finishJob());
    EXPECT_TRUE(f.model->error());
    EXPECT_EQ(f.model->status(), QStringLiteral("Vorgang konnte nicht abgeschlossen werden."));
    // The failed opening leaves the session as it was and starts no playback.
    EXPECT_EQ(f.model->session(), session);
    EXPECT_FALSE(f.model->startingPlayback());
    // The song's master preview can still be played, so the preview was not replaced.
    f.model->listen(true); // the song's preview is still the one in use
    EXPECT_EQ(f.model->playing(), PreviewState::master);
}

// A package of two stems, saved by a model of its own.
fs::path stemPackage(FileFixture& f) {
    // A separate model builds and saves the stem package, so the session of f.model stays a stereo
    // session.
    auto other = f.makeModel();
    f.panels->answer({sine(f.folder, "Bass.wav", "-r 44100 -c 1 -b 16", 1),
                      sine(f.folder, "Keys.wav", "-r 44100 -c 2 -b 16", 1)});
    other->importStems();
    EXPECT_TRUE(f.finishJob(*other));
    EXPECT_TRUE(f.finishBuild(*other));
    return savedPackage(f, *other, "Stems.koviproject");
}

// A modal panel runs an event loop: an opening asked for meanwhile does nothing, as while busy,
// whichever command opened the panel, and the export then writes the song it was asked for (a
// package handed over by a launch waits instead: HandOverTests).
TEST(Panels, AnOpeningWhileAPanelIsOpenIsDropped) {
    FileFixture f;
    const auto stems = stemPackage(f);
    importSong(f, *f.model);

    // The hook runs while each panel is open. It tries to open the stem package and records
    // whether the model became busy.
    bool opening = false;
    f.panels->whileOpen = [&] {
        f.model->openProjectURL(stems);
        opening = f.model->busy();
    };
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"exportWAV", [&] { f.model->exportWAV(); }},
        {"importAudio", [&] { f.model->importAudio(true); }},
        {"importStems", [&] { f.model->importStems(); }},
        {"saveProject", [&] { f.model->saveProject(); }},
        {"openProject", [&] { f.model->openProject(); }},
        {"importPreset", [&] { f.model->importPreset(); }},
        {"exportPreset", [&] { f.model->exportPreset(); }},
    };
    // No answer is queued, so each panel is cancelled. After each command, nothing is busy and the
    // mode is still stereo, which shows the stem package was never opened.
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        command(); // the panel is cancelled
        EXPECT_FALSE(opening);
        EXPECT_FALSE(f.model->busy());
        EXPECT_EQ(f.model->session().mode, models::Mode::stereo);
    }

    // Once the panels are done, an export still writes the song: its rate of 44100 is the song's
    // rate.
    f.panels->answer({f.folder / "Master.wav"});
    f.model->exportWAV();
    ASSERT_TRUE(f.finishJob());
    EXPECT_FALSE(f.model->error());
    EXPECT_EQ(f.model->status(), QStringLiteral("Export abgeschlossen und gemessen: Master.wav"));
    EXPECT_EQ(formatOf(f.folder / "Master.wav").rate, 44100);
}

} // namespace
} // namespace kovix::workflow::test
