// Project packages: round trips, whole replacement, and every way a package from outside can
// be malformed or unsafe. Each test has a temporary folder of its own, so it can show that no
// workspace or hidden work folder is left behind.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <nlohmann/json.hpp>

#include "AudioErrors.h"
#include "FileOperations.h"
#include "FixtureFolder.h"
#include "MasterProjectStore.h"
#include "PreviewTestSupport.h"
#include "ProjectStoreFixture.h"
#include "Session.h"
#include "SessionJson.h"

namespace kovix::test {
namespace {

TEST_F(ProjectStoreTest, SaveAndLoadRoundTrip) {
    const auto package = savedPackage();
    const auto manifest = manifestOf(package);
    EXPECT_EQ(manifest["format"], 1);
    EXPECT_EQ(manifest["stereoFile"], "Stereo.flac");
    const std::string drumsName = session.stems[0].id.text() + ".wav";
    const std::string bassName = session.stems[1].id.text() + ".";
    EXPECT_TRUE(std::filesystem::is_regular_file(package / "Audio" / drumsName));
    EXPECT_TRUE(std::filesystem::is_regular_file(package / "Audio" / bassName));
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"bass", "drums.wav", "p.koviproject", "song.flac", "tmp"}))
        << "no hidden work folder remains";

    std::filesystem::path workspace;
    {
        const Store::Loaded loaded = Store::load(package);
        auto expected = session;
        expected.stems[0].fileName = drumsName;
        expected.stems[1].fileName = bassName;
        EXPECT_EQ(loaded.session, expected);
        ASSERT_EQ(loaded.assets.size(), 2u);
        EXPECT_EQ(fileBytes(loaded.assets.at(session.stems[0].id)->url()),
                  fileBytes(folder / "drums.wav"));
        EXPECT_EQ(fileBytes(loaded.assets.at(session.stems[1].id)->url()),
                  fileBytes(folder / "bass"));
        ASSERT_TRUE(loaded.stereo);
        EXPECT_EQ(fileBytes(loaded.stereo->url()), fileBytes(folder / "song.flac"));
        workspace = loaded.stereo->url().parent_path();
        EXPECT_EQ(workspace.parent_path(), temporary.path());

        // The workspace lives as long as the last asset made from it.
        const auto kept = loaded.assets.at(session.stems[0].id);
        const Store::Loaded second = Store::load(package);
        EXPECT_NE(second.stereo->url().parent_path(), workspace) << "independent workspaces";
    }
    EXPECT_FALSE(std::filesystem::exists(workspace));
    EXPECT_TRUE(temporary.empty());
}

// Every package a save makes opens again, however long its audio: a 32-minute 24-bit 96 kHz
// song (1.1 GB), a 64-bit float song of 2^26 frames (its header puts it just over 1 GiB), and two
// such stems (2^27 frames in all). The files are sparse WAVs and every copy keeps their holes, so
// the round trips take almost no room and time.
TEST_F(ProjectStoreTest, LongAudioRoundTrips) {
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint16_t bits;
        std::uint64_t songFrames, stemFrames; // 0: none, the fixture's stems
    };
    const Case cases[] = {
        {"32 min, 24 bit, 96 kHz", 96000, 24, 1920 * 96000, 0},
        {"2^26 frames of 64-bit float", 44100, 64, std::uint64_t(1) << 26, 0},
        {"two stems of 2^26 frames of 64-bit float", 44100, 64, 0, std::uint64_t(1) << 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.songFrames > 0) {
            sparseWav(folder / "long.wav", c.rate, 2, c.bits, c.songFrames);
            stereo = std::make_shared<models::AudioAsset>(folder / "long.wav");
        }
        for (std::size_t i = 0; c.stemFrames > 0 && i < session.stems.size(); ++i) {
            const auto file = folder / ("stem" + std::to_string(i) + ".wav");
            sparseWav(file, c.rate, 2, c.bits, c.stemFrames);
            assets[session.stems[i].id] = std::make_shared<models::AudioAsset>(file);
        }
        const auto package = savedPackage();
        const Store::Loaded loaded = Store::load(package);
        const auto check = [&](const models::AudioAsset& copy, const models::AudioAsset& asset) {
            EXPECT_EQ(std::filesystem::file_size(copy.url()),
                      std::filesystem::file_size(asset.url()));
            EXPECT_EQ(audio::AudioFiles::open(copy.url())->lengthFrames(),
                      audio::AudioFiles::open(asset.url())->lengthFrames());
            struct stat status {};
            ASSERT_EQ(::stat(copy.url().c_str(), &status), 0);
            EXPECT_LT(status.st_blocks * 512, 1 << 20) << "the copy filled its holes";
        };
        ASSERT_TRUE(loaded.stereo);
        check(*loaded.stereo, *stereo);
        for (const auto& stem : session.stems)
            check(*loaded.assets.at(stem.id), *assets.at(stem.id));
        platform::removeItem(package);
    }
}

// A file that holds more than its audio (here 0.3 s of audio followed by 100 MiB that a sparse
// tail claims) would make a package that does not open again: the save refuses it by name,
// before anything is copied, and leaves the old package as it was.
TEST_F(ProjectStoreTest, SaveRefusesAFileBeyondItsAudio) {
    const auto package = savedPackage();
    const auto before = contentsOf(package);
    std::filesystem::resize_file(folder / "drums.wav", 100 << 20);
    try {
        Store::save(package, session, assets, stereo);
        FAIL() << "saved a package that does not open";
    } catch (const audio::DomainError& error) {
        EXPECT_EQ(error.domain(), "KOVIXMaster.Project");
        EXPECT_EQ(error.code(), 2);
        EXPECT_EQ(std::string(error.what()),
                  "Die Datei „drums.wav“ enthält mehr Daten als ihr Audio und kann nicht in das "
                  "Projekt übernommen werden.");
    }
    EXPECT_TRUE(contentsOf(package) == before);
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"bass", "drums.wav", "p.koviproject", "song.flac", "tmp"}));
    EXPECT_EQ(loadFailure(package), "none");
}

TEST_F(ProjectStoreTest, EmptyProjectHasAnEmptyAudioFolderAndNoStereoKey) {
    const auto package = folder / "empty.koviproject";
    Store::save(package, models::Session{}, {}, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(package / "Audio"));
    EXPECT_FALSE(manifestOf(package).contains("stereoFile"));
    const auto loaded = Store::load(package);
    EXPECT_TRUE(loaded.assets.empty());
    EXPECT_FALSE(loaded.stereo);
}

TEST_F(ProjectStoreTest, SavingOverAPackageReplacesItWhole) {
    const auto package = savedPackage();
    writeText(package / "Audio" / "stale.wav", "old");
    writeText(package / "notes.txt", "old");
    session.stems.pop_back();
    Store::save(package, session, assets, nullptr);
    std::vector<std::string> audio;
    for (const auto& entry : std::filesystem::directory_iterator(package / "Audio"))
        audio.push_back(entry.path().filename().string());
    EXPECT_EQ(audio, std::vector<std::string>{session.stems[0].id.text() + ".wav"});
    EXPECT_FALSE(std::filesystem::exists(package / "notes.txt"));
    EXPECT_FALSE(manifestOf(package).contains("stereoFile"));
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"bass", "drums.wav", "p.koviproject", "song.flac", "tmp"}));
}

TEST_F(ProjectStoreTest, MissingAudioFailsTheSaveAndLeavesTheDestinationAlone) {
    const auto package = savedPackage();
    const std::string before = textOf(package / "Project.json");
    assets.erase(session.stems[1].id);
    try {
        Store::save(package, session, assets, stereo);
        FAIL();
    } catch (const audio::DomainError& error) {
        EXPECT_EQ(error.domain(), "KOVIXMaster.Project");
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(std::string(error.what()),
                  "Zum Speichern fehlt die Audiodatei von Bass. Bitte erneut laden.");
    }
    EXPECT_EQ(textOf(package / "Project.json"), before);
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"bass", "drums.wav", "p.koviproject", "song.flac", "tmp"}));
}

TEST_F(ProjectStoreTest, ManifestSizeLimit) {
    const auto package = folder / "empty.koviproject";
    Store::save(package, models::Session{}, {}, nullptr);
    const std::string compact = textOf(package / "Project.json");
    for (const auto& [size, expected] :
         {std::pair{1'999'999u, "none"}, {2'000'000u, "invalidPreset"}}) {
        // Trailing white space keeps the JSON valid at any size.
        writeText(package / "Project.json", compact + std::string(size - compact.size(), ' '));
        ASSERT_EQ(std::filesystem::file_size(package / "Project.json"), size);
        EXPECT_EQ(loadFailure(package), expected) << size;
    }
}

TEST_F(ProjectStoreTest, MalformedManifests) {
    const auto package = savedPackage();
    const auto original = manifestOf(package);
    const auto withManifest = [&](const nlohmann::json& manifest) {
        writeText(package / "Project.json", manifest.dump());
        return loadFailure(package);
    };
    auto noFormat = original;
    noFormat.erase("format");
    EXPECT_EQ(withManifest(noFormat), "decoding");
    auto formatTwo = original;
    formatTwo["format"] = 2;
    EXPECT_EQ(withManifest(formatTwo), "invalidPreset");
    auto invalidSession = original;
    invalidSession["session"]["stems"][0]["level"] = 99;
    EXPECT_EQ(withManifest(invalidSession), "invalidPreset");
    auto noStereo = original;
    noStereo.erase("stereoFile");
    writeText(package / "Project.json", noStereo.dump());
    EXPECT_FALSE(Store::load(package).stereo);
    writeText(package / "Project.json", original.dump() + std::string(1, '\0') + "x");
    EXPECT_EQ(loadFailure(package), "decoding");
    std::filesystem::remove(package / "Project.json");
    EXPECT_EQ(loadFailure(package), "POSIX");
    EXPECT_TRUE(temporary.empty());
}

TEST_F(ProjectStoreTest, FifoManifestIsRefusedAtOnce) {
    const auto package = savedPackage();
    std::filesystem::remove(package / "Project.json");
    ASSERT_EQ(mkfifo((package / "Project.json").c_str(), 0600), 0);
    EXPECT_EQ(loadFailure(package), "invalidPreset");
}

TEST_F(ProjectStoreTest, UnsafeNamesAndLinksOutAreRefused) {
    const auto package = savedPackage();
    const auto original = manifestOf(package);
    const auto audio = package / "Audio";
    writeText(folder / "outside.wav", textOf(folder / "drums.wav"));
    std::filesystem::create_symlink(folder / "outside.wav", audio / "out.wav");
    std::filesystem::create_symlink(audio / "Stereo.flac", audio / "inside.flac");
    std::filesystem::create_directory(audio / "folder");
    ASSERT_EQ(mkfifo((audio / "pipe.wav").c_str(), 0600), 0);
    const auto socketPath = audio / "socket.wav";
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_symlink("/dev/zero", audio / "device.wav");

    struct Case {
        std::string stereoFile;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"", "invalidPreset"},
        {".", "invalidPreset"},
        {"..", "invalidPreset"},
        {"../Project.json", "invalidPreset"},
        {"a/b.wav", "invalidPreset"},
        {"Stereo.flac\n", "invalidPreset"},
        {std::string("Stereo.flac") + '\0' + "x", "invalidPreset"},
        {"Ste\x01reo.flac", "invalidPreset"},
        {"out.wav", "invalidPreset"},
        {"folder", "invalidPreset"},
        {"pipe.wav", "invalidPreset"},
        {"socket.wav", "invalidPreset"},
        {"device.wav", "invalidPreset"},
        {"missing.wav", "POSIX"},
        {"inside.flac", "none"}, // a link that stays inside "Audio"
    };
    for (const auto& c : cases) {
        auto manifest = original;
        manifest["stereoFile"] = c.stereoFile;
        writeText(package / "Project.json", manifest.dump());
        EXPECT_EQ(loadFailure(package), c.expected) << testing::PrintToString(c.stereoFile);
        EXPECT_TRUE(temporary.empty()) << "a workspace was left behind";
    }
    ::close(socketFd);

    // A stem's file name passes the session's validation with a control character in it; the
    // store refuses it all the same.
    auto controlInStem = original;
    controlInStem["session"]["stems"][0]["fileName"] = "Drums\x1b.wav";
    writeText(package / "Project.json", controlInStem.dump());
    EXPECT_EQ(loadFailure(package), "invalidPreset");

    // "Audio" itself a link out of the package.
    std::filesystem::create_directories(folder / "elsewhere" / "Audio");
    for (const auto& entry : std::filesystem::directory_iterator(audio))
        if (entry.is_regular_file() && !entry.is_symlink())
            std::filesystem::copy_file(entry.path(),
                                       folder / "elsewhere" / "Audio" / entry.path().filename());
    writeText(package / "Project.json", original.dump());
    std::filesystem::remove_all(audio);
    std::filesystem::create_directory_symlink(folder / "elsewhere" / "Audio", audio);
    EXPECT_EQ(loadFailure(package), "invalidPreset");
    EXPECT_TRUE(temporary.empty());
}

// The manifest is opened without following a link, as the audio files are: a "Project.json"
// that leads to another package's manifest (or anywhere else) is refused.
TEST_F(ProjectStoreTest, ManifestThatIsALinkIsRefused) {
    const auto package = savedPackage();
    const auto other = savedPackage("other.koviproject");
    std::filesystem::remove(package / "Project.json");
    std::filesystem::create_symlink(other / "Project.json", package / "Project.json");
    EXPECT_EQ(loadFailure(package), "invalidPreset");
    EXPECT_TRUE(temporary.empty());
}

// "Audio" is needed only for the files the manifest names.
TEST_F(ProjectStoreTest, PackageWithoutAudioFolderLoadsWhenNothingIsCopied) {
    const auto package = folder / "empty.koviproject";
    Store::save(package, models::Session{}, {}, nullptr);
    std::filesystem::remove(package / "Audio");
    const auto loaded = Store::load(package);
    EXPECT_TRUE(loaded.assets.empty());
    EXPECT_FALSE(loaded.stereo);

    const auto full = savedPackage();
    std::filesystem::remove_all(full / "Audio");
    EXPECT_EQ(loadFailure(full), "POSIX") << "the missing files are the file system's error";
    EXPECT_TRUE(temporary.empty());
}

// File names are bytes; the session is UTF-8 text. A Latin-1 song name and a Latin-1 extension
// become text with U+FFFD where the bytes are no UTF-8, and the project saves and loads.
TEST_F(ProjectStoreTest, Latin1FileNamesSaveAsText) {
    const auto song = folder / "Lied_\xe4.wav";
    soxSynth(song, "-r 48000 -c 2 -b 16", "1 sine 440 gain -12");
    session.song = audio::AudioFiles::analyze(song, [](double) {});
    EXPECT_EQ(session.song->name, "Lied_\uFFFD.wav");
    const auto drums = folder / "drums.w\xe4v";
    std::filesystem::copy_file(folder / "drums.wav", drums);
    assets[session.stems[0].id] = std::make_shared<models::AudioAsset>(drums);

    const auto package = savedPackage();
    const auto loaded = Store::load(package);
    EXPECT_EQ(loaded.session.song->name, "Lied_\uFFFD.wav");
    EXPECT_EQ(loaded.session.stems[0].fileName, session.stems[0].id.text() + ".w\uFFFDv");
    EXPECT_EQ(fileBytes(loaded.assets.at(session.stems[0].id)->url()), fileBytes(drums));

    // Text that is no UTF-8 from anywhere else fails as the session's encoding error, which
    // the user reads as such, not as an unexpected failure.
    session.stems[1].name = "Bass\xff";
    EXPECT_THROW(savedPackage("bad.koviproject"), models::EncodingError);
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.koviproject"));
}

// A package chosen with a trailing "/" is the same package; a failure names the package, never
// the hidden work folder or the files inside it.
TEST_F(ProjectStoreTest, DestinationIsNamedAsChosen) {
    const auto package = savedPackage();
    session.settings.makeup = 5;
    Store::save(folder / "p.koviproject/", session, assets, stereo);
    EXPECT_EQ(Store::load(package).session.settings.makeup, 5);
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"bass", "drums.wav", "p.koviproject", "song.flac", "tmp"}));

    writeText(folder / "file", "not a folder");
    try {
        Store::save(folder / "file" / "q.koviproject", session, assets, stereo);
        FAIL() << "saved inside a file";
    } catch (const audio::DomainError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Der Ordner „q.koviproject“ konnte nicht angelegt werden. Ein Teil des Pfads "
                  "ist kein Ordner.");
    }
}

TEST_F(ProjectStoreTest, SixChannelCopyIsUnsupported) {
    const auto package = savedPackage();
    soxSynth(package / "Audio" / "Stereo.flac", "-r 48000 -c 6 -b 16", "0.1 sine 440");
    EXPECT_EQ(loadFailure(package), "unsupported");
    EXPECT_TRUE(temporary.empty());
}

} // namespace
} // namespace kovix::test
