// What the single-file preview and the stem preview share: where a preview is built and
// delivered, the form of its result, and the render callback that plays a player or a stem
// mixer through an audio output.
//
// A preview is built on its own serial queue (never the caller's thread) and handed to the
// caller's main thread through the environment's executor, exactly once, as a preview or as
// the build's error; a build whose cancel token is stopped ends at its next block with
// platform::Cancelled, so a build nobody waits for no longer holds up the queue. Its controls
// and readings then belong to that main thread. Ending a preview stops its transport at once and
// queues the output's stop on the preview's queue (PreviewRuntime.h), which the preview keeps;
// the render callback holds its own reference to the decoded audio, so the engine handle dies
// only after the output has let the callback go.
#pragma once

#include "AudioIO.h"
#include "AudioOutput.h"
#include "Cancellation.h"
#include "DenormalsOff.h"
#include "PreviewRuntime.h"
#include "SerialQueue.h"

#include "KMEngine.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>
#include <utility>

namespace kovix::audio {

// The reverse-DNS prefix of the system's queue labels and document types.
inline constexpr std::string_view vendorPrefix = "de.kovix";

// The status a render callback returns for a buffer list it cannot fill (not two channels).
inline constexpr int32_t unsupportedFormatStatus = -10868;

struct PreviewEnvironment {
    platform::Executor deliver; // required: runs the completion on the caller's main thread
    platform::AudioOutputFactory makeOutput = makeDeviceOutput;
    AudioIO io;             // how the files are read
    std::stop_token cancel; // stopped: the build is abandoned
};

// Either the finished preview or the error that stopped its building.
template <class Preview>
class PreviewResult {
public:
    explicit PreviewResult(std::shared_ptr<Preview> preview) : preview_(std::move(preview)) {}
    explicit PreviewResult(std::exception_ptr error) : error_(std::move(error)) {}

    // The preview; rethrows the build's error instead.
    std::shared_ptr<Preview> get() const {
        if (error_) std::rethrow_exception(error_);
        return preview_;
    }
    const std::exception_ptr& error() const noexcept { return error_; }

private:
    std::shared_ptr<Preview> preview_;
    std::exception_ptr error_;
};

// Runs build on the queue, cancellable through `cancel`, and hands its result to the
// completion through deliver.
template <class Preview, class Build>
void buildPreview(platform::SerialQueue& queue, platform::Executor deliver, std::stop_token cancel,
                  Build build, std::function<void(PreviewResult<Preview>)> completion) {
    queue.async([deliver = std::move(deliver), cancel = std::move(cancel), build = std::move(build),
                 completion = std::move(completion)]() mutable {
        auto result = [&] {
            const platform::CancellationScope scope(cancel);
            try {
                return PreviewResult<Preview>(build());
            } catch (...) {
                return PreviewResult<Preview>(std::current_exception());
            }
        }();
        deliver([completion = std::move(completion), result = std::move(result)] {
            completion(result);
        });
    });
}

// The output callback over a player or a stem mixer. It keeps owner (the decoded audio) alive
// for as long as the output holds the callback. Real-time: two engine calls, nothing allocated
// or locked; the silence flag is set when the transport was not playing as the cycle began.
template <class Owner, class Handle>
platform::RenderCallback transportCallback(std::shared_ptr<Owner> owner, Handle* handle,
                                           int32_t (*stateOf)(const Handle*),
                                           void (*render)(Handle*, float*, float*, uint32_t)) {
    return [owner = std::move(owner), handle, stateOf, render](
               float* const* channels, uint32_t channelCount, uint32_t frames,
               bool& silence) -> int32_t {
        if (channelCount != 2 || channels == nullptr || channels[0] == nullptr ||
            channels[1] == nullptr)
            return unsupportedFormatStatus;
        const platform::DenormalsOff flushDenormals;
        const bool playing = stateOf(handle) == KMPlaying;
        render(handle, channels[0], channels[1], frames);
        silence = !playing;
        return 0;
    };
}

// The end of a preview's output: stopped on the preview's queue, behind any build still there.
inline void stopOutputOn(platform::SerialQueue& queue,
                         std::shared_ptr<platform::AudioOutput> output) {
    if (output) queue.async([output = std::move(output)] { output->stop(); });
}

} // namespace kovix::audio
