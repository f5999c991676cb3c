// PortAudio as the system's audio output: a stream of two deinterleaved float channels at the
// source's rate on the first output device (the default one first) that accepts that rate.
// Nothing converts rates here: a device that cannot run at the source rate is passed over.

#include <portaudio.h>

#include <mutex>
#include <optional>

#include "AudioOutput.h"
#include "AudioOutputError.h"

namespace kovix::platform {

namespace {

// PortAudio's control functions (initialise, open, start, stop, terminate) are not
// thread-safe, and both preview queues may call them at once. The audio thread never takes it.
std::mutex portAudioMutex;

constexpr int kChannels = 2;

std::optional<PaStreamParameters> outputParameters(PaDeviceIndex device, double sampleRate) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (info == nullptr || info->maxOutputChannels < kChannels) return std::nullopt;
    const PaStreamParameters parameters{device, kChannels, paFloat32 | paNonInterleaved,
                                        info->defaultLowOutputLatency, nullptr};
    if (Pa_IsFormatSupported(nullptr, &parameters, sampleRate) != paFormatIsSupported)
        return std::nullopt;
    return parameters;
}

std::optional<PaStreamParameters> firstOutputAt(double sampleRate) {
    const PaDeviceIndex preferred = Pa_GetDefaultOutputDevice();
    if (preferred != paNoDevice) {
        if (auto parameters = outputParameters(preferred, sampleRate)) return parameters;
    }
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex device = 0; device < count; ++device) {
        if (device == preferred) continue;
        if (auto parameters = outputParameters(device, sampleRate)) return parameters;
    }
    return std::nullopt;
}

class PortAudioOutput final : public AudioOutput {
public:
    PortAudioOutput() = default;
    PortAudioOutput(const PortAudioOutput&) = delete;
    PortAudioOutput& operator=(const PortAudioOutput&) = delete;
    ~PortAudioOutput() override { stop(); }

    void start(double sampleRate, RenderCallback render) override {
        const std::lock_guard lock(portAudioMutex);
        try {
            check(Pa_Initialize());
            initialised_ = true;
            const auto parameters = firstOutputAt(sampleRate);
            if (!parameters) throw noOutputAtRateError(sampleRate);
            render_ = std::move(render);
            check(Pa_OpenStream(&stream_, nullptr, &*parameters, sampleRate,
                                paFramesPerBufferUnspecified, paNoFlag, &PortAudioOutput::cycle,
                                this));
            check(Pa_StartStream(stream_));
        } catch (...) {
            release();
            throw;
        }
    }

    void stop() noexcept override {
        const std::lock_guard lock(portAudioMutex);
        release();
    }

private:
    static void check(PaError error) {
        if (error != paNoError) throw audioOutputError(error, Pa_GetErrorText(error));
    }

    // Real-time thread: no allocation, no lock, no logging.
    static int cycle(const void*, void* output, unsigned long frames,
                     const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self) {
        auto* channels = static_cast<float* const*>(output);
        const auto count = static_cast<uint32_t>(frames);
        bool silence = false; // PortAudio has no use for the flag
        if (static_cast<PortAudioOutput*>(self)->render_(channels, kChannels, count, silence) !=
            0) {
            for (int channel = 0; channel < kChannels; ++channel)
                for (uint32_t i = 0; i < count; ++i) channels[channel][i] = 0.0f;
        }
        return paContinue;
    }

    // Caller holds portAudioMutex. Closing returns only after the last callback has finished,
    // so the callback can be let go afterwards.
    void release() noexcept {
        if (stream_ != nullptr) {
            Pa_AbortStream(stream_);
            Pa_CloseStream(stream_);
            stream_ = nullptr;
        }
        render_ = nullptr;
        if (initialised_) {
            Pa_Terminate();
            initialised_ = false;
        }
    }

    RenderCallback render_;
    PaStream* stream_ = nullptr;
    bool initialised_ = false;
};

} // namespace

std::shared_ptr<AudioOutput> makePortAudioOutput() {
    return std::make_shared<PortAudioOutput>();
}

} // namespace kovix::platform
