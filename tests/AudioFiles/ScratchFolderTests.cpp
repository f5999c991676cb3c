// The work folders of exports and stem sums in the temporary folder: what a process killed in the
// middle of one left behind is removed by the next clean-up, while the folder of a live export
// and anything that only looks like a work folder stay. The killed process is a forked child.

#include "FixtureFolder.h"
#include "TemporaryItems.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

namespace kovix::test {
namespace {

TEST(ScratchFolder, WhatAKilledExportLeftGoesALiveOneStays) {
    FixtureFolder fixtures;
    const PrivateTemporaryFolder temporary(fixtures / "tmp");
    const std::filesystem::path& folder = temporary.path();

    const pid_t child = fork();
    if (child == 0) {
        const audio::ScratchFolder work;
        std::ofstream(work.path() / "pass-0.wav") << "audio";
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::filesystem::directory_iterator left(folder);
    ASSERT_NE(left, std::filesystem::directory_iterator());
    const std::filesystem::path killed = left->path();
    EXPECT_TRUE(killed.filename().string().starts_with("KOVIXMaster-"));
    EXPECT_TRUE(std::filesystem::exists(killed / "pass-0.wav"));

    const audio::ScratchFolder live;
    const std::string lookAlike = "KOVIXMaster-kein-Export";
    std::filesystem::create_directory(folder / lookAlike);

    audio::ScratchFolder::removeAbandoned();
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::is_directory(live.path()));
    EXPECT_TRUE(std::filesystem::is_directory(folder / lookAlike));
}

} // namespace
} // namespace kovix::test
