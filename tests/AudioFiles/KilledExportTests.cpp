// What an export or a render killed in the middle of writing left beside its destination is
// removed by the next export into that folder, while the user's own files there, also those
// named like work files, and the work of an export still running in another process stay. The
// killed and the running operations are forked children, stopped from their progress callback.

#include "ExportFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

using Operation = std::function<void(const AudioFiles::Progress&)>;

// The names in a folder.
std::set<std::string> entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Runs `operation` in a child that calls `stop` once its progress passes `fraction`.
pid_t forkStoppedAt(const Operation& operation, double fraction,
                    const std::function<void()>& stop) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            operation([&](double f) {
                if (f > fraction) stop();
            });
        } catch (...) {
        }
        _exit(1); // ran to its end: the test below then fails
    }
    return child;
}

struct KilledCase {
    const char* name;
    double stopAt; // the progress by which the destination's work file is being written
    Operation (*operation)(const std::filesystem::path& song, const std::filesystem::path& to);
};

const KilledCase killedCases[] = {
    {"export, in its integer write", 0.8,
     [](const std::filesystem::path& song, const std::filesystem::path& to) -> Operation {
         return [=](const AudioFiles::Progress& p) {
             AudioFiles::exportMaster(song, to, models::Session{}, p);
         };
     }},
    {"float render", 0.5,
     [](const std::filesystem::path& song, const std::filesystem::path& to) -> Operation {
         const models::Session session;
         return [=](const AudioFiles::Progress& p) {
             AudioFiles::renderFloat(song, to, session.settings, session.eq, session.sound,
                                     session.dynamics, p);
         };
     }},
};

class KilledExport : public ExportTest, public testing::WithParamInterface<KilledCase> {};

TEST_P(KilledExport, WhatItLeftGoesWithTheNextExportIntoTheFolder) {
    const auto song = folder / "song.wav";
    soxSynth(song, "-r 44100 -c 2 -b 24", "10 pinknoise gain -10");
    const auto out = destinationFolder();
    // The user's own, named like work of ours or not.
    std::ofstream(out / "notes.txt") << "mine";
    std::ofstream(out / ".export-notes.wav") << "mine";
    std::filesystem::create_directory(out / ".master-2019");
    std::ofstream(out / ".master-2019" / "take1.wav") << "mine";
    const std::set<std::string> own = entries(out);

    // An export of another process, held in the middle of its integer write.
    int running[2];
    ASSERT_EQ(pipe(running), 0);
    const pid_t live = forkStoppedAt(
        [&](const AudioFiles::Progress& p) {
            AudioFiles::exportMaster(song, out / "live.wav", models::Session{}, p);
        },
        0.8,
        [&] {
            const char byte = 1;
            (void)!write(running[1], &byte, 1);
            pause();
        });
    char byte = 0;
    ASSERT_EQ(read(running[0], &byte, 1), 1);
    const std::set<std::string> liveWork = entries(out);
    EXPECT_GT(liveWork.size(), own.size()) << "the running export has its work beside";

    const pid_t killed = forkStoppedAt(GetParam().operation(song, out / "master.wav"),
                                       GetParam().stopAt, [] { raise(SIGKILL); });
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_GT(entries(out).size(), liveWork.size()) << "the killed operation left its work";

    AudioFiles::exportMaster(song, out / "master.wav", models::Session{}, [](double) {});
    std::set<std::string> expected = liveWork;
    expected.insert("master.wav");
    EXPECT_EQ(entries(out), expected);
    for (const auto& name : own) EXPECT_TRUE(liveWork.contains(name)) << name << " was removed";
    EXPECT_TRUE(std::filesystem::exists(out / ".master-2019" / "take1.wav"));

    kill(live, SIGKILL);
    waitpid(live, &status, 0);
    close(running[0]);
    close(running[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledExport, testing::ValuesIn(killedCases), [](const auto& info) {
    std::string name = info.param.name;
    std::erase_if(name, [](char c) { return !std::isalnum(c); });
    return name;
});

} // namespace
} // namespace kovix::test
