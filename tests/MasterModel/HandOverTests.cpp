// Project packages handed over by a launch: only a package's name opens; one that arrives while
// a job runs or a panel is open waits, says so, and opens once the model is free (the latest of
// several).
#include "FileTestSupport.h"

namespace kovix::workflow::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QString kLoaded =
    QStringLiteral("Projekt geladen – Audiodateien und Einstellungen wiederhergestellt.");

// An edit after the save, so an opened package shows.
void raiseInput(MasterModel& model) {
    auto settings = model.editSettings();
    settings.input = 3;
    model.setEditSettings(settings);
    model.changed();
}

QString notAPackage(const QString& name) {
    return QStringLiteral("„") + name +
           QStringLiteral(
               "“ ist kein Projektpaket. Beim Start öffnet KOVIXMaster nur "
               "Projektpakete (.koviproject); Songs bitte mit „Song laden“ laden.");
}

TEST(HandOver, OnlyAPackagesNameOpens) {
    FileFixture f;
    std::filesystem::create_directory(f.folder / "Musik");
    const struct {
        const char* path;
        bool opens;
    } rows[] = {
        {"song.wav", false},
        {"Musik", false},                 // a folder of the user's
        {"Album.koviproject.wav", false}, // the extension inside the name
        {".koviproject", false},          // the extension alone
        {"Album.koviproject", true},      // opens (and fails there: no such package)
        {"LIVE 2024.KoviProject", true},  // any case, as the panels take it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        f.model->clearError();
        f.model->openHandedOverProject(f.folder / row.path);
        EXPECT_EQ(f.model->busy(), row.opens);
        if (row.opens) {
            ASSERT_TRUE(f.finishJob());
            EXPECT_EQ(f.model->status(),
                      QStringLiteral("Vorgang konnte nicht abgeschlossen werden."));
        } else {
            EXPECT_EQ(f.model->error(), notAPackage(QString::fromUtf8(row.path)));
        }
    }
}

// A song imported and saved as "Album.koviproject", then edited, so the album shows when it
// opens.
struct AlbumFixture : FileFixture {
    fs::path album;
    models::Session saved;

    AlbumFixture() {
        importSong(*this, *model);
        album = savedPackage(*this, *model, "Album.koviproject");
        saved = model->session();
        raiseInput(*model);
    }
    void expectTheAlbumToOpenAtTheNextPoll() {
        loop->advance(100ms);
        ASSERT_TRUE(model->busy()) << "the waiting package did not open";
        ASSERT_TRUE(finishJob());
        EXPECT_EQ(model->status(), kLoaded);
        EXPECT_EQ(model->session(), saved);
        ASSERT_TRUE(finishBuild());
    }
};

// While an export runs, a package waits and the status says so; a second one takes its place.
// When the export has ended, the next poll opens the latest, once.
TEST(HandOver, APackageArrivingDuringAJobOpensAfterIt) {
    AlbumFixture f;
    const auto other = savedPackage(f, *f.model, "Anderes.koviproject");

    f.panels->answer({f.folder / "Master.wav"});
    f.model->exportWAV();
    ASSERT_TRUE(f.model->busy());
    f.model->openHandedOverProject(other);
    f.model->openHandedOverProject(f.album);
    EXPECT_EQ(f.model->status(), QStringLiteral("„Album.koviproject“ wird geöffnet, sobald der "
                                                "laufende Vorgang beendet ist."));
    EXPECT_FALSE(f.model->error());
    f.loop->advance(1s); // the poll runs while the export still does
    ASSERT_TRUE(f.finishJob());
    EXPECT_EQ(f.model->status(), QStringLiteral("Export abgeschlossen und gemessen: Master.wav"));

    f.expectTheAlbumToOpenAtTheNextPoll();
    f.loop->advance(1s);
    EXPECT_FALSE(f.model->busy());
}

// A package handed over while a panel runs its own event loop waits for the panel to close.
TEST(HandOver, APackageArrivingWhileAPanelIsOpenOpensAfterIt) {
    AlbumFixture f;
    f.panels->whileOpen = [&] { f.model->openHandedOverProject(f.album); };
    f.model->importPreset(); // cancelled
    EXPECT_FALSE(f.model->busy());
    f.expectTheAlbumToOpenAtTheNextPoll();
}

} // namespace
} // namespace kovix::workflow::test
