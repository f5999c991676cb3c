// What killed processes and hostile packages can do to project packages: a save killed while the
// old package waits aside (where the file system cannot exchange folders), saves killed while
// they copy the audio, package audio that would make the system copy more than it can use (a
// sparse file) or more than the temporary folder has room for, and a save failing on its own
// hidden files. Whatever is killed, limited or given a file system of its own is a forked
// child, so the test process itself is never at risk.

#include "FileOperations.h"
#include "FolderOperations.h"
#include "ProjectStoreFixture.h"
#include "Uuid.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kovix::test {
namespace {

// How a child ended: its exit code, or minus the signal that ended it.
int endOf(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Bytes the calling process has handed to write calls so far.
std::uint64_t bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

// Lets the calling process's files grow to `bytes` at most; a write beyond fails (EFBIG).
void limitFileSizes(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Runs `body` in a forked child and returns what it reports ("no report" when it ends without).
std::string reportFromChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string report;
        try {
            report = body();
        } catch (...) {
            report = "unexpected exception";
        }
        if (write(channel[1], report.data(), report.size()) < 0) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(got));
    close(channel[0]);
    endOf(child);
    return report.empty() ? "no report" : report;
}

// Names in the folder of hidden work folders of saves.
std::vector<std::string> workFolders(const FixtureFolder& folder) {
    std::vector<std::string> names;
    for (const auto& name : folder.entries())
        if (name.starts_with(".project-")) names.push_back(name);
    return names;
}

// A rename as on a file system that cannot exchange folders (NFS, CIFS, FUSE), in a process
// that is killed right after it moved the old package aside, before the new one moves in.
struct KilledBeforeMovingIn {};

platform::RenameCall killedBetweenTheRenames() {
    return [plainRenames = 0](const char* from, const char* to, unsigned flags) mutable {
        if (flags != 0) {
            errno = EINVAL;
            return -1;
        }
        if (++plainRenames == 2) throw KilledBeforeMovingIn{};
        return platform::systemRename(from, to, 0);
    };
}

// Killed after it moved the old package aside, a save leaves nothing under the package's name:
// the next open of that name, or the next save to it, first puts the old package back. Killed
// after the new one went in, before the old one was removed, the next open or save removes it.
TEST_F(ProjectStoreTest, PackageLeftAsideByAKilledSaveIsFinished) {
    for (const bool nextIsASave : {false, true})
        for (const bool newWentIn : {false, true}) {
            SCOPED_TRACE(std::string(nextIsASave ? "then a save" : "then an open") +
                         (newWentIn ? ", killed before the removal" : ", killed before moving in"));
            session.settings.makeup = 2;
            const auto package = savedPackage();
            // The new package, complete in the work folder of the save that is killed.
            session.settings.makeup = 7;
            const auto killedSave =
                folder / (".project-" + models::Uuid::random().text() + ".koviproject");
            Store::save(killedSave, session, assets, stereo);
            const auto aside = folder / (".p.koviproject-old-" + models::Uuid::random().text());
            EXPECT_THROW(
                platform::replaceFolder(killedSave, package, aside, killedBetweenTheRenames()),
                KilledBeforeMovingIn);
            ASSERT_FALSE(std::filesystem::exists(package));
            ASSERT_TRUE(std::filesystem::exists(aside / "Project.json"));
            if (newWentIn) std::filesystem::rename(killedSave, package);

            const int expected = nextIsASave ? 9 : newWentIn ? 7 : 2;
            if (nextIsASave) {
                session.settings.makeup = 9;
                Store::save(package, session, assets, stereo);
            }
            EXPECT_EQ(loadFailure(package), "none");
            EXPECT_EQ(Store::load(package).session.settings.makeup, expected);
            std::vector<std::string> left = {"bass", "drums.wav", "p.koviproject", "song.flac",
                                             "tmp"};
            // An open leaves work folders to the next save in this folder.
            if (!nextIsASave && !newWentIn) left.insert(left.begin(), killedSave.filename());
            EXPECT_EQ(folder.entries(), left) << "the old package is still aside";
            platform::removeItem(killedSave);
        }
}

// Beside the package it opens or saves, the store touches only what it can prove a save of that
// package left aside: a user's own folders named like that (with or without the package's
// extension, beside a plain folder or a package, or beside a package that is missing) and a link
// named exactly like such a folder stay as they are.
TEST_F(ProjectStoreTest, OpeningOrSavingTouchesNoFolderOfTheUsersBesideIt) {
    const auto take = [](const std::filesystem::path& where) {
        std::filesystem::create_directories(where / "2019");
        writeText(where / "2019" / "take1.wav", "take");
    };
    // A plain folder opened as a package (as from the command line), a user's folder beside it
    // under the old aside name, and one under the new name that holds a manifest.
    take(folder / "Music");
    take(folder / ".Music-old");
    const auto musicAside = folder / (".Music-old-" + models::Uuid::random().text());
    take(musicAside);
    writeText(musicAside / "Project.json", "{}");
    // A real package with the user's notes beside it under the old aside name, and a link named
    // like an aside of it that leads to another package.
    const auto album = savedPackage("Album.koviproject");
    std::filesystem::create_directory(folder / ".Album.koviproject-old");
    writeText(folder / ".Album.koviproject-old" / "notes.txt", "notes");
    const auto other = savedPackage("Other.koviproject");
    std::filesystem::create_directory_symlink(
        other, folder / (".Album.koviproject-old-" + models::Uuid::random().text()));
    // A missing package with a user's folder under its old aside name.
    std::filesystem::create_directory(folder / ".Gone.koviproject-old");
    writeText(folder / ".Gone.koviproject-old" / "Project.json", "{}");
    const auto before = folder.entries();

    EXPECT_NE(loadFailure(folder / "Music"), "none");
    EXPECT_EQ(loadFailure(album), "none");
    Store::save(album, session, assets, stereo);
    EXPECT_NE(loadFailure(folder / "Gone.koviproject"), "none");
    EXPECT_EQ(folder.entries(), before);
    EXPECT_EQ(textOf(folder / ".Music-old" / "2019" / "take1.wav"), "take");
    EXPECT_EQ(textOf(musicAside / "2019" / "take1.wav"), "take");
    EXPECT_EQ(textOf(folder / ".Album.koviproject-old" / "notes.txt"), "notes");
    EXPECT_EQ(loadFailure(other), "none");
}

// The limit a save's child runs into while it copies the audio, and what the child does then:
// it is killed (SIGKILL, nothing unwinds), or it reports and stays, alive, in the middle of the
// save. Signal handlers, so they may only make async-signal-safe calls.
constexpr rlim_t childFileLimit = 16 * 1024; // the first stem's copy (58 kB) passes it
int stalledReportChannel = -1;

void killedWhileCopying(int) {
    raise(SIGKILL);
}

void stalledWhileCopying(int) {
    const char byte = 1;
    if (write(stalledReportChannel, &byte, 1) < 0) _exit(1);
    for (;;) pause();
}

// Ends the process on every way out of a test.
struct KilledOnExit {
    pid_t pid;
    ~KilledOnExit() {
        kill(pid, SIGKILL);
        endOf(pid);
    }
};

// Saves that were killed leave their hidden work folders beside the package; the next save
// into that folder removes them, and leaves the work folder of a save that still runs.
TEST_F(ProjectStoreTest, WorkFoldersOfKilledSavesGoWithTheNextSave) {
    const auto package = folder / "p.koviproject";
    const auto saveInChild = [&](void (*whenTheLimitIsReached)(int)) {
        const pid_t child = fork();
        if (child == 0) {
            std::signal(SIGXFSZ, whenTheLimitIsReached);
            const rlimit limit{childFileLimit, childFileLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                Store::save(package, session, assets, stereo);
            } catch (...) {
            }
            _exit(0);
        }
        return child;
    };

    EXPECT_EQ(endOf(saveInChild(killedWhileCopying)), -SIGKILL);
    const auto leftByTheKilled = workFolders(folder);
    ASSERT_EQ(leftByTheKilled.size(), 1u) << "the killed save left no work folder";

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    stalledReportChannel = channel[1];
    const KilledOnExit live{saveInChild(stalledWhileCopying)};
    pollfd stalled{channel[0], POLLIN, 0};
    ASSERT_EQ(poll(&stalled, 1, 30000), 1) << "the live save never reached its copy";
    std::vector<std::string> leftByTheLive;
    for (const auto& name : workFolders(folder))
        if (name != leftByTheKilled.front()) leftByTheLive.push_back(name);
    ASSERT_EQ(leftByTheLive.size(), 1u);

    Store::save(package, session, assets, stereo);
    EXPECT_EQ(workFolders(folder), leftByTheLive);
    EXPECT_TRUE(std::filesystem::exists(folder / leftByTheLive.front() / "Audio"))
        << "the live save's work was touched";
    EXPECT_EQ(loadFailure(package), "none");
    close(channel[0]);
    close(channel[1]);
}

// A sparse file claims more than it takes on the disk. A package file that holds more than its
// audio takes (measured from its frames and sample format, plus a header allowance) is refused
// before anything is copied. The load runs in a child whose files cannot grow beyond 64 MiB, so a
// copy that starts anyway stops there.
TEST_F(ProjectStoreTest, FilesBeyondTheirAudioAreRefusedBeforeCopying) {
    constexpr std::uintmax_t gib = std::uintmax_t(1) << 30;
    struct Case {
        const char* name;
        std::uintmax_t stereoBytes, drumsBytes, bassBytes; // 0: as saved
    };
    const Case cases[] = {
        {"0.3 s stereo file grown to 1 GiB and a byte", gib + 1, 0, 0},
        {"0.3 s and 0.2 s stems grown to 2 GiB and a byte in all", 0, gib + 1, gib},
        {"0.3 s stereo file grown to 3 GiB", 3 * gib, 0, 0},
        {"0.3 s stereo file grown to 65 MiB, past its audio and the header allowance", 65 << 20, 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto package = savedPackage();
        const auto audio = package / "Audio";
        const std::pair<std::filesystem::path, std::uintmax_t> sizes[] = {
            {audio / "Stereo.flac", c.stereoBytes},
            {audio / (session.stems[0].id.text() + ".wav"), c.drumsBytes},
            {audio / (session.stems[1].id.text() + "."), c.bassBytes}};
        for (const auto& [file, bytes] : sizes)
            if (bytes > 0) std::filesystem::resize_file(file, bytes);

        const std::string report = reportFromChild([&] {
            limitFileSizes(64 << 20);
            const auto before = bytesWritten();
            const std::string failure = loadFailure(package);
            return failure + ", " + std::to_string((bytesWritten() - before) >> 20) + " MiB";
        });
        EXPECT_EQ(report, "invalidPreset, 0 MiB");
        EXPECT_TRUE(temporary.empty());
    }
}

// Audio that does not fit the temporary folder is refused before anything is copied, with the
// text of a copy that fails for want of room; audio that fits is copied. The child loads with a
// file system of 1 MiB as its temporary folder, in a mount namespace of its own (skipped where
// the system grants none).
TEST_F(ProjectStoreTest, AudioWithoutRoomInTheTemporaryFolderIsRefusedBeforeCopying) {
    const auto package = savedPackage();
    const auto small = folder / "small";
    std::filesystem::create_directory(small);
    const auto loadWithSmallTemporaryFolder = [&] {
        return reportFromChild([&]() -> std::string {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
                return "no mount";
            setenv("TMPDIR", small.c_str(), 1);
            const auto before = bytesWritten();
            std::string outcome = "loaded";
            try {
                Store::load(package);
            } catch (const audio::DomainError& error) {
                outcome = error.what();
            }
            return outcome + " (" + std::to_string((bytesWritten() - before) >> 10) + " KiB)";
        });
    };
    const std::string fits = loadWithSmallTemporaryFolder();
    if (fits == "no mount") GTEST_SKIP() << "no mount namespace for a small file system";
    EXPECT_TRUE(fits.starts_with("loaded")) << fits;

    // 3 GiB of audio in a sparse file: all of it is audio, so only the room refuses it.
    sparseWav(package / "Audio" / "Stereo.wav", 48000, 2, 16, (std::uint64_t(3) << 30) / 4);
    auto manifest = manifestOf(package);
    manifest["stereoFile"] = "Stereo.wav";
    writeText(package / "Project.json", manifest.dump());
    EXPECT_EQ(loadWithSmallTemporaryFolder(),
              "Die Datei „Stereo.wav“ konnte nicht kopiert werden. Auf dem Datenträger ist nicht "
              "genug Speicherplatz frei. (0 KiB)");
}

// A save that fails on its own hidden files names the package the user chose: here the
// manifest, which the child's file-size limit keeps from being written.
TEST_F(ProjectStoreTest, FailingManifestNamesThePackage) {
    const std::string report = reportFromChild([&]() -> std::string {
        limitFileSizes(16);
        try {
            Store::save(folder / "q.koviproject", models::Session{}, {}, nullptr);
            return "saved";
        } catch (const audio::DomainError& error) {
            return error.what();
        }
    });
    EXPECT_EQ(report,
              "Die Datei „q.koviproject“ konnte nicht geschrieben werden. Die Datei überschreitet "
              "die erlaubte Größe.");
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"bass", "drums.wav", "song.flac", "tmp"}));
}

} // namespace
} // namespace kovix::test
