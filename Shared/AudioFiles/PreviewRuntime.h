// What every preview of the process shares: the serial queue the song previews are built and
// stopped on, the stem previews' own queue, and the output device they all play through. Built
// on first use, ended once when the process exits.
//
// Its end states the one teardown order: first the two queues (each runs what it was given,
// within a bounded wait), then the device (its stream closes, within a bounded wait). Previews
// keep the queue they use, and outputs their device, so a preview that ends later, on whatever
// thread lets it go last, still finds both: work a closed queue is given is dropped where it is
// given, which stops the output there. The process-wide locks the device's streams take (JACK's
// clients, PortAudio) are never destroyed: a close that the device abandoned after its bounded
// wait may still take them while the process exits, after this has ended.
#pragma once

#include "AudioOutput.h"
#include "OutputDevice.h"
#include "SerialQueue.h"

#include <memory>

namespace kovix::audio {

class PreviewRuntime {
public:
    static PreviewRuntime& process();

    ~PreviewRuntime();
    PreviewRuntime(const PreviewRuntime&) = delete;
    PreviewRuntime& operator=(const PreviewRuntime&) = delete;

    const std::shared_ptr<platform::SerialQueue>& playbackQueue() const { return playback_; }
    const std::shared_ptr<platform::SerialQueue>& stemQueue() const { return stems_; }
    const std::shared_ptr<platform::OutputDevice>& device() const { return device_; }

private:
    PreviewRuntime();

    std::shared_ptr<platform::SerialQueue> playback_;
    std::shared_ptr<platform::SerialQueue> stems_;
    std::shared_ptr<platform::OutputDevice> device_;
};

// An output on the process's device: what a preview plays through unless told otherwise.
std::shared_ptr<platform::AudioOutput> makeDeviceOutput();

} // namespace kovix::audio
