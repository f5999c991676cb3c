// The end of a process that used previews, in a child process (PreviewExitChild.cpp): it ends
// cleanly with a song preview's release still pending on another queue's thread (under the
// sanitizers a use after free would end it otherwise), and it ends soon when its audio server went
// away during playback, stopped by its user or killed (a hang is caught at ten seconds).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FixtureFolder.h"
#include "JackDummyServer.h"

extern char** environ;

namespace kovix::test {
namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// The child program with these arguments; its standard input and output are pipes of the test.
class Child {
public:
    explicit Child(const std::vector<std::string>& arguments) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<char*> argv{const_cast<char*>(KM_PREVIEW_EXIT_CHILD)};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
        if (error != 0) throw std::runtime_error("cannot start the child program");
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(input_);
        close(output_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line the child prints, without its end; nothing when none comes in time.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
        const auto deadline = clock_type::now() + timeout;
        std::string line;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - clock_type::now());
            pollfd ready{output_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) return std::nullopt;
            char c = 0;
            if (read(output_, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
    }
    void writeLine(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(input_, text.data(), text.size()), ssize_t(text.size()));
    }
    // The child's wait status once it has ended; nothing when it still runs after the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = clock_type::now() + timeout;
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            if (clock_type::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
    }

private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
};

void expectCleanExit(const std::optional<int>& status) {
    ASSERT_TRUE(status) << "the process did not end";
    EXPECT_TRUE(WIFEXITED(*status)) << (WIFSIGNALED(*status) ? strsignal(WTERMSIG(*status)) : "");
    if (WIFEXITED(*status)) {
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
}

TEST(PreviewExit, ASongPreviewThatAStemBuildReleasesDuringTheExitEndsCleanly) {
    FixtureFolder folder;
    soxSynth(folder / "song.wav", "-r 44100 -c 2 -b 16", "1 sine 440");
    soxSynth(folder / "stem.wav", "-r 44100 -c 2 -b 16", "1 sine 220");
    Child child({"pending", (folder / "song.wav").string(), (folder / "stem.wav").string()});
    expectCleanExit(child.waitForExit(60s));
}

TEST(PreviewExitOnJack, TheProcessEndsSoonAfterItsServerGoes) {
    JackDummyServer server(48000, 256);
    FixtureFolder folder;
    soxSynth(folder / "song.wav", "-r 48000 -c 2 -b 16", "30 sine 440");
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        Child child({"play", (folder / "song.wav").string()});
        ASSERT_EQ(child.readLine(60s), "playing");
        server.stop(signal);
        child.writeLine("quit");
        expectCleanExit(child.waitForExit(10s)); // catches a hang; the end waits boundedly itself
        server.start();
    }
}

// A preview still plays when the process exits, on the JACK server or through PortAudio (on
// ALSA's null device): the preview machinery closes the live stream during the exit, and the
// process ends cleanly.
TEST(PreviewExitOnJack, AProcessThatExitsWhileAPreviewPlaysEndsCleanly) {
    JackDummyServer server(48000, 256);
    FixtureFolder folder;
    soxSynth(folder / "song.wav", "-r 48000 -c 2 -b 16", "30 sine 440");
    const std::string alsa = (folder / "alsa.conf").string();
    {
        FILE* file = std::fopen(alsa.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("pcm.!default { type null }\n", file);
        std::fclose(file);
    }
    const std::vector<std::vector<std::string>> rows = {
        {"live", (folder / "song.wav").string()},
        {"live", (folder / "song.wav").string(), alsa},
    };
    for (const auto& arguments : rows) {
        SCOPED_TRACE(arguments.size() == 2 ? "JACK" : "PortAudio");
        Child child(arguments);
        ASSERT_EQ(child.readLine(60s), "playing");
        child.writeLine("quit");
        expectCleanExit(child.waitForExit(10s));
    }
}

// A server that hangs (stopped with SIGSTOP) answers no call and sends no shutdown notice: the
// process still ends, whether its preview was playing when the server stopped or was opening
// its output.
TEST(PreviewExitOnJack, TheProcessEndsWhileItsServerHangs) {
    JackDummyServer server(48000, 256);
    FixtureFolder folder;
    soxSynth(folder / "song.wav", "-r 48000 -c 2 -b 16", "1 sine 440");
    {
        SCOPED_TRACE("playing");
        Child child({"play", (folder / "song.wav").string()});
        ASSERT_EQ(child.readLine(60s), "playing");
        const auto hold = server.freeze();
        child.writeLine("quit");
        expectCleanExit(child.waitForExit(10s));
    }
    {
        SCOPED_TRACE("opening");
        Child child({"open", (folder / "song.wav").string()});
        ASSERT_EQ(child.readLine(60s), "ready");
        const auto hold = server.freeze();
        child.writeLine("open");
        ASSERT_EQ(child.readLine(10s), "opening");
        std::this_thread::sleep_for(500ms); // its build reaches the output's opening
        child.writeLine("quit");
        expectCleanExit(child.waitForExit(10s));
    }
}

} // namespace
} // namespace kovix::test
