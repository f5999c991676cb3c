/*
 * Starts a private jackd on the dummy driver as a child process, polls with jack_lsp until it
 * accepts clients, and stops it by signal while removing what it and its clients leave in
 * /dev/shm; Hold pauses and resumes it with SIGSTOP and SIGCONT. The constructor sets
 * JACK_DEFAULT_SERVER and JACK_NO_START_SERVER before the first start, so every JACK client this
 * process opens afterwards reaches this server. The recorder opens one client with two input
 * ports, and its process callback, on JACK's thread, copies each cycle's samples into buffers of
 * fixed capacity and publishes the frame count through an atomic that tests read.
 */
#include "JackDummyServer.h"

#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "DeviceStream.h"
#include "DomainError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kovix::test {

namespace {

// The argv pointers come from the caller's strings, which outlive the call. posix_spawnp searches
// PATH. With quiet set, the child's stdout and stderr go to /dev/null. Only a failure to start
// throws; a program that starts and then exits nonzero shows up only in the status that waitFor
// returns.
pid_t spawn(const std::vector<std::string>& arguments, bool quiet) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    // Retried on EINTR, so a signal that arrives during the wait cannot return a status that was
    // never filled in.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

// The pid makes the name unique per test process, so test processes running in parallel never
// share a server.
JackDummyServer::JackDummyServer(unsigned sampleRate, unsigned periodFrames)
    : name_("kovix-test-" + std::to_string(getpid())),
      sampleRate_(sampleRate),
      periodFrames_(periodFrames) {
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    start();
}

void JackDummyServer::start() {
    killed_ = false;
    pid_ = spawn({"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r",
                  std::to_string(sampleRate_), "-p", std::to_string(periodFrames_)},
                 true);
    // jack_lsp exits 0 once the server accepts clients (about 0.4 s).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each probe is a full jack_lsp run that is waited for, then a 50 ms pause, so a server that
    // never comes up costs at most the 10 s deadline.
    while (std::chrono::steady_clock::now() < deadline) {
        const int status = waitFor(spawn({"jack_lsp"}, true));
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Stopped before throwing, so a server that came up too late does not outlive the failure.
    stop(SIGTERM);
    throw std::runtime_error("the JACK dummy server did not come up");
}

JackDummyServer::~JackDummyServer() {
    try {
        // Only after SIGKILL: starting a server of the same name frees the killed one's registry
        // entry, and stop below then ends it. If that start fails it has already stopped its own
        // server, so there is nothing left to stop.
        if (pid_ < 0 && killed_) start(); // frees the registry entry of the killed one
    } catch (const std::runtime_error&) {
        return;
    }
    // pid_ is positive only while a server started by this object is still running.
    if (pid_ > 0) stop(SIGTERM);
}

void JackDummyServer::stop(int signal) {
    kill(pid_, signal);
    kill(pid_, SIGCONT); // a held server takes the signal only once it goes on
    waitFor(pid_);
    pid_ = -1;
    // Only SIGKILL leaves the registry entry taken, and the destructor reads this flag to start
    // and stop a server that frees it.
    killed_ = signal == SIGKILL;
    // What a killed server leaves behind, and what its clients leave after either end: its
    // socket and the semaphores ("jack_<name>_…", "jack_sem.<uid>_<name>_…") and, on some
    // systems, the folder "jack-<uid>/<name>".
    const std::string uid = std::to_string(getuid());
    // Errors go into an error_code, so the cleanup never throws, even when /dev/shm or a file is
    // missing.
    std::error_code ignored;
    std::filesystem::remove_all("/dev/shm/jack-" + uid + "/" + name_, ignored);
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with("jack_" + name_ + "_") ||
            file.starts_with("jack_sem." + uid + "_" + name_ + "_"))
            std::filesystem::remove(entry.path(), ignored);
    }
}

// SIGSTOP for the whole lifetime of the Hold; SIGCONT in the destructor, so a test that fails or
// throws still resumes the server.
JackDummyServer::Hold::Hold(pid_t pid) : pid_(pid) {
    kill(pid_, SIGSTOP);
}

JackDummyServer::Hold::~Hold() {
    kill(pid_, SIGCONT);
}

JackRecorder::JackRecorder(size_t capacityFrames) : left_(capacityFrames), right_(capacityFrames) {
    // The clients' lock is held through the whole constructor, including the close on the failure
    // path.
    const auto clients = platform::lockJackClients();
    client_ = jack_client_open("kovix-recorder", JackNoStartServer, nullptr);
    if (client_ == nullptr) throw std::runtime_error("cannot open the recording client");
    inputs_[0] =
        jack_port_register(client_, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs_[1] =
        jack_port_register(client_, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &JackRecorder::process, this);
    jack_set_xrun_callback(client_, &JackRecorder::xrun, this);
    // The callbacks are set before activation, so the first cycle already records. Since a
    // throwing constructor runs no destructor, the client is closed here.
    if (inputs_[0] == nullptr || inputs_[1] == nullptr || jack_activate(client_) != 0) {
        jack_client_close(client_);
        throw std::runtime_error("cannot start the recording client");
    }
}

JackRecorder::~JackRecorder() {
    // The lock starts empty, so if taking it throws, the client is still deactivated and closed
    // without it.
    std::unique_lock<platform::ServerLock> clients;
    try {
        clients = platform::lockJackClients();
    } catch (const platform::DomainError&) {
        // A client of the system's output hangs: closing is all that is left to do.
    }
    jack_deactivate(client_);
    jack_client_close(client_);
}

// Connects at most two ports. A port that fails to connect is skipped, and the next one tries the
// same input: with ports A, B and C where B fails, A feeds in_left, C feeds in_right, and 2 is
// returned.
int JackRecorder::connectFrom(const std::string& clientPrefix) {
    const char** ports = jack_get_ports(client_, (clientPrefix + ":").c_str(),
                                        JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    int connected = 0;
    for (int i = 0; ports != nullptr && ports[i] != nullptr && connected < 2; ++i) {
        if (jack_connect(client_, ports[i], jack_port_name(inputs_[connected])) == 0) ++connected;
    }
    jack_free(ports);
    return connected;
}

std::vector<std::string> JackRecorder::outputPorts(const std::string& clientPrefix) const {
    const char** ports = jack_get_ports(client_, (clientPrefix + ":").c_str(),
                                        JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    std::vector<std::string> names;
    // A null list (no matching port) gives an empty vector.
    for (int i = 0; ports != nullptr && ports[i] != nullptr; ++i) names.emplace_back(ports[i]);
    jack_free(ports);
    return names;
}

int JackRecorder::xrun(void* self) {
    static_cast<JackRecorder*>(self)->xruns_.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

// Runs on JACK's thread, the only writer of frames_, so a relaxed load of its own last value is
// enough. Once the buffers are full, take is 0 and the rest is dropped: with capacity 1000, done
// 960 and 64 frames, take is 40 and frames_ becomes 1000. The release store pairs with the acquire
// in frames(), so readers see the copied samples.
int JackRecorder::process(unsigned frames, void* self) {
    auto& recorder = *static_cast<JackRecorder*>(self);
    const size_t done = recorder.frames_.load(std::memory_order_relaxed);
    const size_t take = std::min<size_t>(frames, recorder.left_.size() - done);
    const auto* left = static_cast<const float*>(jack_port_get_buffer(recorder.inputs_[0], frames));
    const auto* right =
        static_cast<const float*>(jack_port_get_buffer(recorder.inputs_[1], frames));
    std::copy_n(left, take, recorder.left_.data() + done);
    std::copy_n(right, take, recorder.right_.data() + done);
    recorder.frames_.store(done + take, std::memory_order_release);
    return 0;
}

} // namespace kovix::test
