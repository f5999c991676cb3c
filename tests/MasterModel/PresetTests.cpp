// The preset library and preset files: names, size limit, refusals, natural order, and how a
// loaded preset mixes with the session.
#include "FileTestSupport.h"

#include "MasterError.h"
#include "SessionJson.h"

#include <fstream>

namespace kovix::workflow::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The oversized, the out-of-range and the FIFO cases below all expect exactly this text, which is
// taken from the model error's own what() rather than written out.
const QString invalidPreset =
    QString::fromUtf8(models::MasterError(models::MasterError::Kind::invalidPreset).what());

void writeText(const fs::path& file, const std::string& text) {
    // Binary mode writes the bytes unchanged, and the temporary stream is flushed and closed at
    // the end of the statement, so the file is complete before the model reads it.
    std::ofstream(file, std::ios::binary) << text;
}

// Reduces the model's full preset paths to bare file names, so expectations do not depend on the
// temporary folder.
std::vector<std::string> listed(const MasterModel& model) {
    std::vector<std::string> names;
    for (const auto& path : model.presets())
        names.push_back(fs::path(path.toStdString()).filename().string());
    return names;
}

TEST(Presets, NamesAreCleanedForTheFileAndShownTrimmed) {
    FileFixture f;
    // Slash, colon and backslash each become "-" in the file name and the outer spaces are
    // trimmed, while the status shows the trimmed name with its separators kept.
    f.model->setPresetName(QStringLiteral(" a/b:c\\d "));
    f.model->savePreset();
    EXPECT_FALSE(f.model->error());
    EXPECT_TRUE(fs::exists(f.folder / "Presets" / "a-b-c-d.kovimaster"));
    EXPECT_EQ(f.model->status(), QStringLiteral("Preset gespeichert: a/b:c\\d"));
    EXPECT_EQ(f.model->selectedPreset(),
              QString::fromStdString((f.folder / "Presets" / "a-b-c-d.kovimaster").string()));
    EXPECT_EQ(listed(*f.model), std::vector<std::string>{"a-b-c-d.kovimaster"});

    // 150 characters keep their first 100; names differing after that share one file.
    const QString longName(150, QChar('x'));
    f.model->setPresetName(longName);
    f.model->savePreset();
    f.model->setPresetName(longName + QStringLiteral("y"));
    f.model->savePreset();
    EXPECT_TRUE(fs::exists(f.folder / "Presets" / (std::string(100, 'x') + ".kovimaster")));
    // Both long names cut to the same 100 characters, so the second save overwrites the first: two
    // files, the a-b-c-d one and the x one.
    EXPECT_EQ(f.model->presets().size(), 2);

    // Four-byte characters: 100 of them would be 400 bytes; the file name stays within 255.
    QString wide;
    // This character lies outside the basic plane, so it takes two UTF-16 units in a QString and
    // four bytes in UTF-8.
    for (int i = 0; i < 100; ++i) wide += QString::fromUcs4(U"\U0001F3B8", 1);
    f.model->setPresetName(wide);
    f.model->savePreset();
    EXPECT_FALSE(f.model->error());
    // left(122) keeps 61 characters, which is 61 * 4 = 244 bytes; with the 11 bytes of
    // ".kovimaster" that makes exactly 255.
    const std::string expected = QString(wide).left(2 * 61).toStdString() + ".kovimaster";
    EXPECT_TRUE(fs::exists(f.folder / "Presets" / expected)) << expected.size();

    // Only white space: refused, nothing written.
    f.model->setPresetName(QStringLiteral("  \n "));
    f.model->savePreset();
    EXPECT_EQ(f.model->error(), QStringLiteral("Bitte einen Preset-Namen eingeben."));
    // Three files from the earlier saves; the refused name adds none.
    EXPECT_EQ(f.model->presets().size(), 3);
}

TEST(Presets, LoadingAppliesThePresetAsOneUndoStep) {
    FileFixture f;
    models::Session preset;
    preset.settings.input = 3;
    preset.influence = 20;
    preset.mode = models::Mode::stereo;
    models::Profile stored;
    stored.name = "other mix";
    stored.seconds = 10;
    preset.song = stored;
    const auto file = f.folder / "Loud 2.kovimaster";
    writeText(file, models::encodeSession(preset));

    f.loop->advance(1s);
    f.panels->answer({file});
    f.model->importPreset();
    // Each letter is given in both cases, so the open panel also offers files whose extension is
    // written in capitals.
    EXPECT_TRUE(f.panels->requests.at(0).filters.contains(
        QStringLiteral("*.[Kk][Oo][Vv][Ii][Mm][Aa][Ss][Tt][Ee][Rr]")));
    EXPECT_EQ(f.model->session().settings.input, 3.0f);
    EXPECT_EQ(f.model->session().influence, 20);
    EXPECT_EQ(f.model->session().song, stored); // no song file held: the preset's song
    // The name shown is the file name without its extension, not the name inside the file.
    EXPECT_EQ(f.model->presetName(), QStringLiteral("Loud 2"));
    EXPECT_EQ(f.model->status(), QStringLiteral("Preset geladen: Loud 2"));
    EXPECT_TRUE(f.model->canUndo());
    f.model->undo();
    // A single undo brings input back to 0, so the whole load was recorded as one step.
    EXPECT_EQ(f.model->session().settings.input, 0.0f);
}

TEST(Presets, StemModeKeepsTheStemsAndTheirSum) {
    FileFixture f;
    f.panels->answer({sine(f.folder, "a.wav", "-r 8000 -c 1 -b 16", 1),
                      sine(f.folder, "b.wav", "-r 8000 -c 1 -b 16", 1)});
    f.model->importStems();
    ASSERT_TRUE(f.finishJob());
    const auto before = f.model->session();
    models::Session preset;
    preset.settings.ratio = 3;
    models::Profile stored;
    stored.name = "other mix";
    stored.seconds = 10;
    preset.song = stored;
    const auto file = f.folder / "p.kovimaster";
    writeText(file, models::encodeSession(preset));
    // The preset carries another song, yet the stem mode, the stems and the song stay as they
    // were; only settings such as the ratio are taken.
    f.model->loadPreset(file);
    EXPECT_FALSE(f.model->error());
    EXPECT_EQ(f.model->session().mode, models::Mode::stems);
    EXPECT_EQ(f.model->session().stems, before.stems);
    EXPECT_EQ(f.model->session().song, before.song);
    EXPECT_EQ(f.model->session().settings.ratio, 3.0f);
    ASSERT_TRUE(f.finishBuild());
}

TEST(Presets, SizeLimitAndBadContentLeaveTheSessionUnchanged) {
    FileFixture f;
    const std::string json = models::encodeSession(models::Session());
    // Pads the encoded session with trailing spaces to an exact byte count; bytes must be at least
    // json.size(). Since 1'999'999 bytes load and 2'000'000 do not, the limit refuses files of
    // 2,000,000 bytes and more.
    const auto padded = [&](std::size_t bytes) {
        return json + std::string(bytes - json.size(), ' ');
    };
    const auto fits = f.folder / "fits.kovimaster";
    writeText(fits, padded(1'999'999));
    f.model->setPresetName(QStringLiteral("x"));
    f.model->loadPreset(fits);
    EXPECT_FALSE(f.model->error());
    // The successful load replaces the typed name "x" with the file's stem.
    EXPECT_EQ(f.model->presetName(), QStringLiteral("fits"));

    models::Session invalid;
    invalid.influence = 400;
    const struct {
        std::string name;
        std::string content;
        QString error;
    } cases[] = {
        {"huge.kovimaster", padded(2'000'000), invalidPreset},
        {"broken.kovimaster", "{\"settings\": [1, 2",
         QStringLiteral(
             "Die Datei konnte nicht gelesen werden, da sie nicht das richtige Format hat.")},
        {"invalid.kovimaster", models::encodeSession(invalid), invalidPreset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(f.folder / c.name, c.content);
        // Clears the earlier error, so the one checked comes from this load alone.
        f.model->clearError();
        const auto session = f.model->session();
        const QString status = f.model->status();
        f.model->loadPreset(f.folder / c.name);
        EXPECT_EQ(f.model->error(), c.error);
        EXPECT_EQ(f.model->session(), session);
        // The preset name is still the one from the last good load; a failed load changes none of
        // it.
        EXPECT_EQ(f.model->presetName(), QStringLiteral("fits"));
        EXPECT_EQ(f.model->status(), status);
    }

    // A FIFO is no preset, and reading it does not wait for a writer.
    const auto fifo = f.folder / "fifo.kovimaster";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    f.model->clearError();
    f.model->loadPreset(fifo);
    EXPECT_EQ(f.model->error(), invalidPreset);

    f.model->clearError();
    f.model->loadPreset(f.folder / "missing.kovimaster");
    ASSERT_TRUE(f.model->error());
    // Only the start of the text is checked: the missing file's name in German quotation marks.
    EXPECT_TRUE(f.model->error()->startsWith(QStringLiteral("Die Datei „missing.kovimaster“")));
}

TEST(Presets, TheLibraryListsPresetFilesInNaturalOrder) {
    const FileFixture f; // lists an empty library at construction
    for (const char* name : {"Song 10.kovimaster", "Song 2.kovimaster", "Alt.KOVIMASTER",
                             "Other.json", ".hidden.kovimaster", "a.kovimaster"})
        writeText(f.folder / "Presets" / name, "{}");
    // The fixture's own model listed the library while it was still empty, so a second model is
    // made after the files exist; const_cast is needed because the fixture is const.
    auto model = const_cast<FileFixture&>(f).makeModel();
    // Other.json and Alt.KOVIMASTER are left out, so the listing matches the lower-case extension
    // only, unlike the import filter. Hidden files are kept. "Song 2" comes before "Song 10", and
    // "a" comes before "Song", which plain byte order would reverse.
    EXPECT_EQ(listed(*model),
              (std::vector<std::string>{".hidden.kovimaster", "a.kovimaster", "Song 2.kovimaster",
                                        "Song 10.kovimaster"}));
}

TEST(Presets, ExportWritesTheSessionAsAStereoPresetUnderTheGivenName) {
    FileFixture f;
    f.model->setPresetName(QStringLiteral("Club/Mix"));
    const auto destination = f.folder / "elsewhere.kovimaster";
    f.panels->answer({destination});
    f.model->exportPreset();
    // The proposed file name is cleaned in the same way as a saved preset name.
    EXPECT_EQ(f.panels->requests.at(0).proposedName, QStringLiteral("Club-Mix.kovimaster"));
    EXPECT_EQ(f.model->status(), QStringLiteral("Preset-Datei exportiert."));
    std::ifstream in(destination);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(models::decodeSession(text), f.model->session());
    // Only the written file is checked, and it decodes back to the session held by the model.
    EXPECT_TRUE(f.model->presets().isEmpty()); // the library is not refreshed
}

} // namespace
} // namespace kovix::workflow::test
