// A private JACK server on the dummy driver, which runs in real time without a sound card, and
// a recorder client that captures what another client plays. For tests of the real output.
//
// The server gets a unique name and is stopped by its pid; this process's JACK clients (the
// system's output included) find it through JACK_DEFAULT_SERVER, and never start a server of
// their own (JACK_NO_START_SERVER). One server per test process at a time. A test can end it as
// its user or the system would (stop) and start it again under the same name.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace kovix::test {

class JackDummyServer {
public:
    // Starts the server and waits until clients can connect; throws std::runtime_error.
    JackDummyServer(unsigned sampleRate, unsigned periodFrames);
    ~JackDummyServer();
    JackDummyServer(const JackDummyServer&) = delete;
    JackDummyServer& operator=(const JackDummyServer&) = delete;

    const std::string& name() const noexcept { return name_; }

    // Sends the signal (SIGTERM: stopped by its user; SIGKILL: killed) and waits until it has
    // ended; what it and its clients leave in /dev/shm is removed. A killed server keeps its
    // entry in JACK's registry of servers (eight per user) until a server of the same name
    // starts: start() again, or the end of this object, which starts and stops one for that.
    void stop(int signal);
    // Starts it again after stop(), with the same name, rate and period, and waits until
    // clients can connect; throws std::runtime_error.
    void start();

    // Holds the server stopped (SIGSTOP), as a server that hangs: it answers no call and sends
    // no shutdown notice. It goes on (SIGCONT) when the hold ends, also when a test fails.
    class Hold {
    public:
        explicit Hold(pid_t pid);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        pid_t pid_;
    };
    [[nodiscard]] Hold freeze() const { return Hold(pid_); }

private:
    std::string name_;
    unsigned sampleRate_, periodFrames_;
    pid_t pid_ = -1;
    bool killed_ = false; // its registry entry is still taken
};

// Records two channels from whatever is connected to its inputs, up to a fixed capacity. One
// whose server has gone must end before any other JACK client of the process is opened:
// libjack 1.9.21 crashes when it closes such a client after another opened or failed to open.
// It opens and closes its client under the process's JACK clients' lock, as the system's output
// does (lockJackClients): libjack may deadlock when one client opens while another closes.
class JackRecorder {
public:
    explicit JackRecorder(size_t capacityFrames);
    ~JackRecorder();
    JackRecorder(const JackRecorder&) = delete;
    JackRecorder& operator=(const JackRecorder&) = delete;

    // Connects every output port whose name starts with clientPrefix (e.g. "KOVIXMaster") to the
    // recorder's inputs in order; returns how many were connected.
    int connectFrom(const std::string& clientPrefix);
    // The names of every output port whose name starts with clientPrefix.
    std::vector<std::string> outputPorts(const std::string& clientPrefix) const;
    // Frames captured so far; the buffers hold that many valid samples.
    size_t frames() const noexcept { return frames_.load(std::memory_order_acquire); }
    // Cycles the server reported as late (an overloaded machine): the audio may skip there.
    int xruns() const noexcept { return xruns_.load(std::memory_order_acquire); }
    const std::vector<float>& left() const noexcept { return left_; }
    const std::vector<float>& right() const noexcept { return right_; }

private:
    static int process(unsigned frames, void* self);
    static int xrun(void* self);

    jack_client_t* client_ = nullptr;
    jack_port_t* inputs_[2] = {nullptr, nullptr};
    std::vector<float> left_, right_;
    std::atomic<size_t> frames_{0};
    std::atomic<int> xruns_{0};
};

} // namespace kovix::test
