// The real-time audio output: one source of two deinterleaved 32-bit float channels at the
// source's sample rate. The source always counts its own frames; where the device runs at
// another rate the output converts (RateConverter.h).
//
// Rules for every output:
// - start() is called once, on a worker thread (never the audio thread). It either leaves the
//   output running, calling the render callback once per cycle on the output's real-time
//   thread, or throws a DomainError (AudioOutputError.h) and keeps nothing (the callback is
//   released at once).
// - The render callback must not allocate, lock, log or make system calls. It receives the
//   channel pointers, the frame count and a silence flag it may set; a non-zero result is an
//   error status, and the output then plays zeros for that cycle.
// - stop() may be called from any non-audio thread, more than once. When it returns the
//   callback is not running and will never be called again, and the output has released its
//   copy of the callback, so whatever the callback captured may end once its other holders
//   let go. It never waits without bound, also not on a device that went away. The destructor
//   stops.
// - lost() may be called from any non-audio thread. It turns true when the device stopped
//   calling back by itself (its audio server was stopped or killed, the device was unplugged);
//   such an output never plays again, and a new output is needed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kovix::platform {

// channels: channelCount pointers to frames samples each.
using RenderCallback = std::function<int32_t(float* const* channels, uint32_t channelCount,
                                             uint32_t frames, bool& silence)>;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void start(double sampleRate, RenderCallback render) = 0;
    virtual void stop() noexcept = 0;
    virtual bool lost() const noexcept = 0;
};

// Makes a fresh, not yet started output; the previews take one so tests can swap the driver.
using AudioOutputFactory = std::function<std::shared_ptr<AudioOutput>()>;

} // namespace kovix::platform
