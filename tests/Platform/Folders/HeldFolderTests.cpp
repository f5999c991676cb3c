// Work folders held while in use: what a killed process left is removed, what a live process
// (another one, or this one) holds is kept, and so is everything whose name, kind or owner is
// not that of the caller's own work folders. The processes that hold or are killed are forked
// children.

#include "Cancellation.h"
#include "DomainError.h"
#include "FixtureFolder.h"
#include "HeldFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <stop_token>
#include <string>

namespace kovix::test {
namespace {

bool isWorkName(std::string_view name) {
    return name.starts_with("work-");
}

// A child that makes a held folder at `path` with a file in it, reports on `ready` and then
// waits to be killed, or is killed at once.
pid_t holdInChild(const std::filesystem::path& path, int ready) {
    const pid_t child = fork();
    if (child == 0) {
        const platform::HeldFolder held([&] { return path; }, 0700);
        std::ofstream(held.path() / "audio.wav") << "audio";
        if (ready < 0) raise(SIGKILL);
        const char byte = 1;
        if (write(ready, &byte, 1) < 0) _exit(1);
        for (;;) pause();
    }
    return child;
}

void killAndReap(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

TEST(HeldFolder, AbandonedFoldersGoTheOthersStay) {
    FixtureFolder folder;
    // Left by a process that was killed, and by one that never held it (an older version).
    const pid_t killed = holdInChild(folder / "work-killed", -1);
    int status = 0;
    waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(std::filesystem::exists(folder / "work-killed" / "audio.wav"));
    std::filesystem::create_directory(folder / "work-unheld");

    // Held by a live process, and by this one.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t live = holdInChild(folder / "work-live", channel[1]);
    pollfd ready{channel[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 30000), 1);
    std::optional<platform::HeldFolder> own(
        std::in_place, [&] { return folder / "work-own"; }, 0700);

    // Not the caller's kind of item: another name, a file, a link to a folder.
    std::filesystem::create_directory(folder / "other");
    std::ofstream(folder / "work-file") << "data";
    std::filesystem::create_directory(folder / "target");
    std::ofstream(folder / "target" / "audio.wav") << "audio";
    std::filesystem::create_directory_symlink(folder / "target", folder / "work-link");
    // Another user's folder (only root can make one).
    const passwd* nobody = getpwnam("nobody");
    const bool foreign = geteuid() == 0 && nobody != nullptr;
    if (foreign) {
        std::filesystem::create_directory(folder / "work-foreign");
        ASSERT_EQ(chown((folder / "work-foreign").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    platform::removeAbandonedFolders(folder.path(), isWorkName);
    std::vector<std::string> kept = {"other",     "target",    "work-file",
                                     "work-link", "work-live", "work-own"};
    if (foreign) kept.insert(kept.begin() + 3, "work-foreign");
    EXPECT_EQ(folder.entries(), kept);
    EXPECT_TRUE(std::filesystem::exists(folder / "target" / "audio.wav"));
    EXPECT_TRUE(std::filesystem::exists(folder / "work-live" / "audio.wav"));

    // A held folder goes with its holder; a killed holder's folder with the next clean-up.
    own.reset();
    EXPECT_FALSE(std::filesystem::exists(folder / "work-own"));
    killAndReap(live);
    platform::removeAbandonedFolders(folder.path(), isWorkName);
    EXPECT_FALSE(std::filesystem::exists(folder / "work-live"));
    close(channel[0]);
    close(channel[1]);
}

// A folder that cannot be made is reported under the name the user chose.
TEST(HeldFolder, FailureNamesTheChosenItem) {
    FixtureFolder folder;
    std::ofstream(folder / "file") << "not a folder";
    try {
        const platform::HeldFolder held([&] { return folder / "file" / ".work"; }, 0700,
                                        folder / "file" / "Song.koviproject");
        FAIL() << "made a folder inside a file";
    } catch (const platform::DomainError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Der Ordner „Song.koviproject“ konnte nicht angelegt werden. Ein Teil des Pfads "
                  "ist kein Ordner.");
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"file"});
}

// A clean-up whose work is cancelled (the instance quitting) removes nothing more; what it left
// goes with the next clean-up.
TEST(HeldFolder, ACancelledCleanUpStopsAndTheNextFinishes) {
    FixtureFolder folder;
    std::filesystem::create_directories(folder / "work-a" / "deep");
    for (int i = 0; i < 200; ++i)
        std::ofstream(folder / "work-a" / "deep" / ("take" + std::to_string(i) + ".wav")) << i;
    std::filesystem::create_directory(folder / "work-b");

    std::stop_source stop;
    stop.request_stop();
    {
        const platform::CancellationScope cancelled(stop.get_token());
        platform::removeAbandonedFolders(folder.path(), isWorkName);
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"work-a", "work-b"}));

    platform::removeAbandonedFolders(folder.path(), isWorkName);
    EXPECT_TRUE(folder.entries().empty());
}

} // namespace
} // namespace kovix::test
