// The output as a JACK client of the system's own: two ports at the server's rate, connected to
// the server's playback ports. JACK's shutdown notice tells when the server has gone (stopped or
// killed); closing the client then returns at once.

#include <jack/jack.h>
#include <portaudio.h>

#include <atomic>
#include <mutex>

#include "AudioOutputError.h"
#include "DeviceStream.h"

namespace kovix::platform {

namespace {

class JackStream final : public DeviceStream {
public:
    explicit JackStream(jack_client_t* client)
        : DeviceStream(jack_get_sample_rate(client)), client_(client) {}
    ~JackStream() override { close(); }

    // Throws DomainError; the client is closed then.
    void start() {
        ports_[0] = jack_port_register(client_, "out_left", JACK_DEFAULT_AUDIO_TYPE,
                                       JackPortIsOutput, 0);
        ports_[1] = jack_port_register(client_, "out_right", JACK_DEFAULT_AUDIO_TYPE,
                                       JackPortIsOutput, 0);
        jack_on_shutdown(client_, &JackStream::shutDown, this);
        if (ports_[0] == nullptr || ports_[1] == nullptr ||
            jack_set_process_callback(client_, &JackStream::cycle, this) != 0 ||
            jack_activate(client_) != 0) {
            close();
            throw audioOutputError(paDeviceUnavailable, "JACK");
        }
        connectToPlayback();
    }

    bool running() const noexcept override { return !stopped_.load(); }

    void close() noexcept override {
        const std::lock_guard lock(closing_);
        if (client_ == nullptr) return;
        stopped_.store(true);
        jack_deactivate(client_); // no cycle runs after it
        jack_client_close(client_);
        client_ = nullptr;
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

    // Real-time thread.
    static int cycle(jack_nframes_t frames, void* self) {
        auto& stream = *static_cast<JackStream*>(self);
        float* const channels[2] = {
            static_cast<float*>(jack_port_get_buffer(stream.ports_[0], frames)),
            static_cast<float*>(jack_port_get_buffer(stream.ports_[1], frames))};
        stream.render(channels, frames);
        return 0;
    }

    // JACK's notification thread, like a signal handler: only the flag.
    static void shutDown(void* self) { static_cast<JackStream*>(self)->stopped_.store(true); }

    jack_client_t* client_;
    jack_port_t* ports_[2] = {nullptr, nullptr};
    std::atomic<bool> stopped_{false}; // by JACK's shutdown notice or by close()
    std::mutex closing_;
};

} // namespace

std::unique_ptr<DeviceStream> openJackStream() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open(jackClientName, JackNoStartServer, &status);
    if (client == nullptr) return nullptr;
    auto stream = std::make_unique<JackStream>(client);
    stream->start();
    return stream;
}

} // namespace kovix::platform
