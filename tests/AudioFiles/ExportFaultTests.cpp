// Faults during the export leave an existing destination byte-identical and nothing temporary
// behind: a full disk (RLIMIT_FSIZE in a child process), a folder that cannot be written (in a
// child without the capability to override permissions, so it also holds when tests run as
// root), and a writer failing in the middle of the integer file.

#include "AudioErrors.h"
#include "ExportFixture.h"
#include "Faults.h"
#include "MasterError.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

// Runs the export in a child process prepared by `prepare`; the child's exit code tells how it
// ended: 0 success, 1 + the error's code for an audio-file or POSIX DomainError, 100 otherwise.
int exportInChild(const std::function<void()>& prepare, const std::filesystem::path& song,
                  const std::filesystem::path& destination) {
    const pid_t child = fork();
    if (child == 0) {
        int code = 100;
        try {
            prepare();
            AudioFiles::exportMaster(song, destination, models::Session{}, [](double) {});
            code = 0;
        } catch (const audio::DomainError& error) {
            code = error.domain() == platform::audioFileDomain ||
                           error.domain() == platform::posixDomain
                       ? 1 + int(error.code() % 90)
                       : 100;
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Leaves only the capabilities that do not bypass file permissions in the effective set.
void dropPermissionOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[capability / 32].effective &= ~(1u << (capability % 32));
    syscall(SYS_capset, &header, data);
}

class ExportFault : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        soxSynth(song, "-r 44100 -c 2 -b 24", "2 pinknoise gain -10");
        std::ofstream(destination) << "the earlier master";
        before = fileBytes(destination);
    }
    void expectDestinationKeptAndNothingLeft() {
        EXPECT_EQ(fileBytes(destination), before);
        EXPECT_EQ(leftovers(), std::vector<std::string>{"out/master.wav"});
    }

    std::filesystem::path song = folder / "song.wav";
    std::filesystem::path destination = destinationFolder() / "master.wav";
    std::vector<char> before;
};

TEST_F(ExportFault, FullDisk) {
    // Files may grow to 100 kB: the first pass file (2 s of float stereo, 706 kB) cannot.
    const int outcome = exportInChild(
        [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100000, 100000};
            setrlimit(RLIMIT_FSIZE, &limit);
        },
        song, destination);
    EXPECT_EQ(outcome, 1 + platform::audioFileWriteFailed);
    expectDestinationKeptAndNothingLeft();
}

TEST_F(ExportFault, FolderThatCannotBeWritten) {
    std::filesystem::permissions(destinationFolder(), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
    const int outcome = exportInChild(dropPermissionOverrides, song, destination);
    std::filesystem::permissions(destinationFolder(), std::filesystem::perms::owner_all);
    EXPECT_EQ(outcome, 1 + platform::audioFileWriteFailed);
    expectDestinationKeptAndNothingLeft();
}

// The message names the file the user chose, never a hidden work file (".export-…",
// ".master-…", "pass-…") that the writer was writing when it failed.
TEST_F(ExportFault, WriterFailingMidFile) {
    for (const bool integer : {true, false}) {
        SCOPED_TRACE(integer ? "integer file" : "render pass");
        WriterLog log;
        (integer ? log.failingIntegerWrite : log.failingFloatWrite) = 2; // the third block
        try {
            AudioFiles::exportMaster(
                song, destination, models::Session{}, [](double) {}, log.io());
            FAIL() << "exported";
        } catch (const audio::DomainError& error) {
            EXPECT_EQ(error.code(), platform::audioFileWriteFailed);
            EXPECT_EQ(std::string(error.what()),
                      "Die Audiodatei „master.wav“ konnte nicht geschrieben werden. Auf dem "
                      "Datenträger ist nicht genug Speicherplatz frei.");
        }
        expectDestinationKeptAndNothingLeft();
    }
}

// A folder as destination, also written with a trailing "/": the message names the folder.
TEST_F(ExportFault, DestinationThatIsAFolder) {
    for (const auto& chosen : {destinationFolder(), destinationFolder() / ""}) {
        SCOPED_TRACE(chosen);
        try {
            AudioFiles::exportMaster(song, chosen, models::Session{}, [](double) {});
            FAIL() << "exported";
        } catch (const audio::DomainError& error) {
            EXPECT_EQ(error.code(), EISDIR);
            EXPECT_EQ(std::string(error.what()),
                      "Die Datei „out“ konnte nicht gesichert werden. Der Pfad ist ein Ordner.");
        }
        expectDestinationKeptAndNothingLeft();
    }
}

} // namespace
} // namespace kovix::test
