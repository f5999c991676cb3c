// The system's audio output device: every output made here plays on one shared device stream
// (DeviceStream.h), summed in its OutputMix, so a JACK or PipeWire graph sees one client however
// many previews exist. The stream opens with the first output and closes with the last.
//
// A stream whose device went away is never handed to a new output: the next start opens a new
// one, so playback works again once the server or device is back. Ending a stream never waits
// without bound: one that has not closed after closeWait goes on closing on a thread of its own,
// and lives (leaked, if it never returns) until it has.
//
// Threads: makeOutput() and close() from any thread; the outputs keep AudioOutput's rules.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "AudioOutput.h"

namespace kovix::platform {

class DeviceStream;

class OutputDevice : public std::enable_shared_from_this<OutputDevice> {
public:
    static constexpr std::chrono::milliseconds closeWait{500};

    // An output on this device, not yet started; it keeps the device alive.
    std::shared_ptr<AudioOutput> makeOutput();
    // The end of the device: no output starts any more, and the stream closes now (within
    // closeWait); outputs still on it fall silent and stop as usual.
    void close() noexcept;

private:
    class Output;

    // Caller holds mutex_: the shared stream, opened for a first source at sourceRate when none
    // runs; a lost one is let go first.
    std::shared_ptr<DeviceStream> sharedStream(double sourceRate);
    // Caller holds mutex_: lets the shared stream go once no source is left on it.
    void releaseIfUnused(const std::shared_ptr<DeviceStream>& stream) noexcept;

    std::mutex mutex_;
    std::shared_ptr<DeviceStream> stream_;
    bool closed_ = false;
};

} // namespace kovix::platform
