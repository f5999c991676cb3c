// The output as a JACK client of the system's own: two ports at the server's rate, connected to
// the server's playback ports. JACK's shutdown notice tells when the server has gone (stopped or
// killed); the stream then closes its client at once, on a thread of its own.
//
// libjack 1.9.21 crashes when a client whose server has gone is closed after another client of
// the process was opened, or failed to open (and a dead client closed after a new one connected
// may close that one instead). So every opening and closing of a JACK client in the process,
// PortAudio's device scan included, holds one lock, and opening first waits until every client
// whose server has gone is closed. A server that hangs (stopped with SIGSTOP) sends no shutdown
// notice and holds every call into it, and with it this lock: an opening waits for the lock and
// the dead clients at most kOrphanWait.

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>

#include "AudioOutputError.h"
#include "DeviceStream.h"
#include "ServerLock.h"

namespace kovix::platform {

namespace {

constexpr std::chrono::seconds kOrphanWait{2};

struct JackClients {
    ServerLock lock; // held while a client is opened or closed
    std::atomic<int> orphans{0}; // clients whose server has gone, not closed yet
};

// Never destroyed: a stream may still close on a thread that its closer abandoned
// (OutputDevice::closeWait), while the process exits and after every static has ended.
JackClients& jackClients() {
    static auto* const clients = new JackClients;
    return *clients;
}

DomainError jackError() {
    return audioOutputError(jackDomain, JackFailure, "JACK");
}

class JackStream final : public DeviceStream {
public:
    // Caller holds the JACK client lock. Takes the client; throws DomainError (the client is
    // closed then).
    explicit JackStream(jack_client_t* client)
        : DeviceStream(jack_get_sample_rate(client)), client_(client) {
        ports_[0] = jack_port_register(client_, "out_left", JACK_DEFAULT_AUDIO_TYPE,
                                       JackPortIsOutput, 0);
        ports_[1] = jack_port_register(client_, "out_right", JACK_DEFAULT_AUDIO_TYPE,
                                       JackPortIsOutput, 0);
        jack_on_shutdown(client_, &JackStream::shutDown, this);
        if (ports_[0] == nullptr || ports_[1] == nullptr ||
            jack_set_process_callback(client_, &JackStream::cycle, this) != 0 ||
            jack_activate(client_) != 0) {
            jack_client_close(client_);
            throw jackError();
        }
        connectToPlayback();
        try {
            closer_ = std::thread([this] {
                wake_.acquire(); // the server has gone, or close() was called
                closeClient();
            });
        } catch (const std::system_error&) {
            jack_client_close(client_);
            throw jackError();
        }
    }
    ~JackStream() override { close(); }

    bool running() const noexcept override { return !stopped_.load(); }

    void close() noexcept override {
        if (!closer_.joinable()) return;
        wake_.release();
        closer_.join();
    }

private:
    // The first two physical playback ports, or the one there is for both channels; without
    // any the stream plays unconnected, for the user to route.
    void connectToPlayback() {
        const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput);
        if (playback == nullptr) return;
        for (int channel = 0; channel < 2 && playback[0] != nullptr; ++channel) {
            const char* target = playback[channel == 1 && playback[1] != nullptr ? 1 : 0];
            jack_connect(client_, jack_port_name(ports_[channel]), target);
        }
        jack_free(playback);
    }

    // Waits for the lock without bound: this thread is the one a close may abandon.
    void closeClient() noexcept {
        JackClients& clients = jackClients();
        const std::lock_guard lock(clients.lock);
        stopped_.store(true);
        jack_deactivate(client_); // no cycle runs after it
        jack_client_close(client_);
        if (gone_.load()) clients.orphans.fetch_sub(1);
    }

    // Real-time thread.
    static int cycle(jack_nframes_t frames, void* self) {
        auto& stream = *static_cast<JackStream*>(self);
        float* const channels[2] = {
            static_cast<float*>(jack_port_get_buffer(stream.ports_[0], frames)),
            static_cast<float*>(jack_port_get_buffer(stream.ports_[1], frames))};
        stream.render(channels, frames);
        return 0;
    }

    // JACK's notification thread, to be treated like a signal handler: flags and a semaphore.
    static void shutDown(void* self) {
        auto& stream = *static_cast<JackStream*>(self);
        jackClients().orphans.fetch_add(1);
        stream.gone_.store(true);
        stream.stopped_.store(true);
        stream.wake_.release();
    }

    jack_client_t* client_;
    jack_port_t* ports_[2] = {nullptr, nullptr};
    std::atomic<bool> stopped_{false}; // no cycle runs any more
    std::atomic<bool> gone_{false};    // the server went away
    std::counting_semaphore<2> wake_{0}; // released by the shutdown notice and by close()
    std::thread closer_; // closes the client once its server has gone, or on close()
};

} // namespace

std::unique_lock<ServerLock> lockJackClients() {
    JackClients& clients = jackClients();
    if (!clients.lock.tryLockFor(kOrphanWait, [&] { return clients.orphans.load() == 0; }))
        throw outputUnreachableError();
    return std::unique_lock(clients.lock, std::adopt_lock);
}

std::unique_ptr<DeviceStream> openJackStream() {
    const auto lock = lockJackClients();
    jack_status_t status{};
    jack_client_t* client = jack_client_open(jackClientName, JackNoStartServer, &status);
    if (client == nullptr) return nullptr;
    return std::make_unique<JackStream>(client);
}

} // namespace kovix::platform
