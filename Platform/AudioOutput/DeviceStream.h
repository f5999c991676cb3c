// One open stream on the system's output device, with the mix of sources it plays (OutputMix):
// two deinterleaved float channels at the stream's rate. An OutputDevice shares one among its
// outputs.
//
// Where a JACK server answers, the stream is a JACK client of the system's own (JackStream.cpp);
// otherwise PortAudio's default output (PortAudioStream.cpp). PortAudio is not used on JACK:
// once its server has gone, PortAudio 19.6 can neither stop such a stream (Pa_AbortStream waits
// ten minutes) nor terminate (Pa_Terminate fails an assertion and aborts the process), so the
// stream could never be replaced.
//
// Threads: running() and mix() from any thread; close() from any non-audio thread, once or more.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "OutputMix.h"
#include "ServerLock.h"

namespace kovix::platform {

// The JACK client the system's output appears as (a second instance gets a numbered variant).
inline constexpr const char* jackClientName = "KOVIXMaster";

class DeviceStream {
public:
    virtual ~DeviceStream() = default;
    DeviceStream(const DeviceStream&) = delete;
    DeviceStream& operator=(const DeviceStream&) = delete;

    double rate() const noexcept { return rate_; }
    OutputMix& mix() noexcept { return mix_; }

    // False once the device stopped calling back by itself (its audio server was stopped or
    // killed, the device was unplugged). Such a stream never plays again.
    virtual bool running() const noexcept = 0;
    // Closes the device; when it returns no cycle runs any more. On a device that went away it
    // may block without end: OutputDevice bounds that wait (closeWithin).
    virtual void close() noexcept = 0;

protected:
    explicit DeviceStream(double rate) : rate_(rate) {}
    // Real-time: one cycle of the mix, with denormals flushed; no allocation, no lock.
    void render(float* const* channels, uint32_t frames) noexcept;

private:
    OutputMix mix_;
    const double rate_;
};

// Opens a stream for a first source at sourceRate: on a JACK server when one answers, at the
// server's rate; otherwise PortAudio's default output at sourceRate where a device offers it,
// else at the device's own rate. Throws DomainError (AudioOutputError.h): outputUnreachableError
// when neither a server nor a device answers, noOutputAtRateError only when devices exist.
std::unique_ptr<DeviceStream> openDeviceStream(double sourceRate);

// The two kinds; the first gives nothing when no JACK server answers, the second nothing when
// PortAudio finds no stereo output device, or a JACK server after all (one that started
// meanwhile).
std::unique_ptr<DeviceStream> openJackStream();
std::unique_ptr<DeviceStream> openPortAudioStream(double sourceRate);

// Held while a JACK client of the process is opened or closed, PortAudio's device scan included
// (it asks JACK); taking it first waits until every client whose server has gone is closed
// (JackStream.cpp says why). Throws outputUnreachableError when the lock or such a client is
// still held after two seconds (a server that hangs holds every call into it).
std::unique_lock<ServerLock> lockJackClients();

// ALSA and JACK report every device they probe on stderr (about 180 lines on a machine without
// a sound card); the system keeps the terminal quiet. Called before either library is used.
void quietAudioLibraries();

} // namespace kovix::platform
