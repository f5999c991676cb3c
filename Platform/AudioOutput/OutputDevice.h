// The system's audio output device: every output made here plays on one shared device stream
// (DeviceStream.h), summed in its OutputMix, so a JACK or PipeWire graph sees one client however
// many previews exist. The stream opens with the first output and closes with the last.
//
// A stream whose device went away is never handed to a new output: the next start opens a new
// one, so playback works again once the server or device is back. Nothing here waits without
// bound on a call into the audio server, which may never return (a server stopped with SIGSTOP
// holds every call): the stream opens outside the device's lock, which is only held briefly, and
// a start waits at most openWait for another output's opening; ending a stream waits at most
// closeWait, and one that has not closed by then goes on closing on a thread of its own and
// lives (leaked, if it never returns) until it has.
//
// Threads: makeOutput() and close() from any thread; the outputs keep AudioOutput's rules.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "AudioOutput.h"

namespace kovix::platform {

class DeviceStream;

class OutputDevice : public std::enable_shared_from_this<OutputDevice> {
public:
    static constexpr std::chrono::milliseconds closeWait{500};
    static constexpr std::chrono::seconds openWait{5};

    // An output on this device, not yet started; it keeps the device alive.
    std::shared_ptr<AudioOutput> makeOutput();
    // The end of the device: no output starts any more, and the stream closes now (within
    // closeWait); outputs still on it fall silent and stop as usual. Never waits for a stream
    // being opened: that opening closes its stream itself when it returns.
    void close() noexcept;

private:
    class Output;
    struct Playing; // a source of render on the shared stream

    // Adds a source of `render` to the shared stream, which opens for a first source at
    // sourceRate when none runs; a lost one is let go first. Throws DomainError.
    Playing play(double sourceRate, RenderCallback render);
    // Caller holds `lock` (on mutex_), and gets it back: opens a stream with the lock released.
    std::shared_ptr<DeviceStream> openStream(std::unique_lock<std::mutex>& lock, double sourceRate);
    // Caller holds mutex_: lets the shared stream go once no source is left on it.
    void releaseIfUnused(const std::shared_ptr<DeviceStream>& stream) noexcept;

    std::mutex mutex_; // never held across a call into the audio server
    std::condition_variable opened_; // an opening ended, or the device closed
    std::shared_ptr<DeviceStream> stream_;
    bool opening_ = false; // a start opens a stream, outside the lock
    bool closed_ = false;
};

} // namespace kovix::platform
