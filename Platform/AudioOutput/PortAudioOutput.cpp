// PortAudio as the system's audio output: one stream of two deinterleaved float channels for the
// whole process, shared by every started output (OutputMix), so a JACK or PipeWire graph sees
// one client however many previews exist.
//
// The stream opens with the first output and closes with the last. It runs at the first
// output's rate where a device offers it (the default device first), so that source plays
// bit-exact; otherwise at the device's own rate (a JACK server's fixed rate), and every source
// at another rate is converted in the callback. Only a machine without any stereo output
// refuses.

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <memory>
#include <mutex>
#include <optional>

#include "AudioOutput.h"
#include "AudioOutputError.h"
#include "DenormalsOff.h"
#include "OutputMix.h"

namespace kovix::platform {

namespace {

constexpr int kChannels = 2;

// ALSA and JACK report every device they probe during PortAudio's scan on stderr (about 180
// lines on a machine without a sound card); the system keeps the terminal quiet.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}

void silenceDeviceScans() {
    snd_lib_error_set_handler(&quietAlsa);
    jack_set_error_function(&quietJack);
    jack_set_info_function(&quietJack);
}

std::optional<PaStreamParameters> outputParameters(PaDeviceIndex device,
                                                   std::optional<double> rate) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (info == nullptr || info->maxOutputChannels < kChannels) return std::nullopt;
    const PaStreamParameters parameters{device, kChannels, paFloat32 | paNonInterleaved,
                                        info->defaultLowOutputLatency, nullptr};
    if (Pa_IsFormatSupported(nullptr, &parameters, rate.value_or(info->defaultSampleRate)) !=
        paFormatIsSupported)
        return std::nullopt;
    return parameters;
}

// The default output device first, then the others; rate: none asks for the device's own.
std::optional<PaStreamParameters> firstOutput(std::optional<double> rate) {
    const PaDeviceIndex preferred = Pa_GetDefaultOutputDevice();
    if (preferred != paNoDevice) {
        if (auto parameters = outputParameters(preferred, rate)) return parameters;
    }
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex device = 0; device < count; ++device) {
        if (device == preferred) continue;
        if (auto parameters = outputParameters(device, rate)) return parameters;
    }
    return std::nullopt;
}

void check(PaError error) {
    if (error != paNoError) throw audioOutputError(error, Pa_GetErrorText(error));
}

// The process's one device stream. All of it is guarded by the mutex: PortAudio's control
// functions (initialise, open, start, stop, terminate) are not thread-safe, and both preview
// queues may call them at once. The audio thread touches only the mix.
class DeviceStream {
public:
    std::mutex mutex;

    // Caller holds the mutex. Opens the stream for a first source at sourceRate; returns the
    // stream's rate.
    double open(double sourceRate) {
        if (stream_ != nullptr) return rate_;
        try {
            silenceDeviceScans();
            check(Pa_Initialize());
            initialised_ = true;
            auto parameters = firstOutput(sourceRate);
            double rate = sourceRate;
            if (!parameters) {
                parameters = firstOutput(std::nullopt);
                if (!parameters) throw noOutputAtRateError(sourceRate);
                rate = Pa_GetDeviceInfo(parameters->device)->defaultSampleRate;
            }
            check(Pa_OpenStream(&stream_, nullptr, &*parameters, rate, paFramesPerBufferUnspecified,
                                paNoFlag, &DeviceStream::cycle, this));
            check(Pa_StartStream(stream_));
            rate_ = rate;
            return rate_;
        } catch (...) {
            close();
            throw;
        }
    }

    OutputMix& mix() noexcept { return mix_; }

    // Caller holds the mutex. Closes the stream once no source is left.
    void closeIfUnused() noexcept {
        if (mix_.empty()) close();
    }

private:
    // Real-time thread: no allocation, no lock, no logging.
    static int cycle(const void*, void* output, unsigned long frames,
                     const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self) {
        const DenormalsOff flushDenormals;
        static_cast<DeviceStream*>(self)->mix_.render(static_cast<float* const*>(output),
                                                      static_cast<uint32_t>(frames));
        return paContinue;
    }

    // Closing returns only after the last callback has finished.
    void close() noexcept {
        if (stream_ != nullptr) {
            Pa_AbortStream(stream_);
            Pa_CloseStream(stream_);
            stream_ = nullptr;
        }
        if (initialised_) {
            Pa_Terminate();
            initialised_ = false;
        }
        rate_ = 0;
    }

    OutputMix mix_;
    PaStream* stream_ = nullptr;
    double rate_ = 0;
    bool initialised_ = false;
};

DeviceStream& deviceStream() {
    static DeviceStream stream;
    return stream;
}

class PortAudioOutput final : public AudioOutput {
public:
    PortAudioOutput() = default;
    PortAudioOutput(const PortAudioOutput&) = delete;
    PortAudioOutput& operator=(const PortAudioOutput&) = delete;
    ~PortAudioOutput() override { stop(); }

    void start(double sampleRate, RenderCallback render) override {
        DeviceStream& device = deviceStream();
        const std::lock_guard lock(device.mutex);
        try {
            const double streamRate = device.open(sampleRate);
            source_ = std::make_unique<OutputSource>(std::move(render), sampleRate, streamRate);
            if (!device.mix().add(source_.get()))
                throw audioOutputError(paInsufficientMemory, Pa_GetErrorText(paInsufficientMemory));
        } catch (...) {
            source_.reset();
            device.closeIfUnused();
            throw;
        }
    }

    void stop() noexcept override {
        DeviceStream& device = deviceStream();
        const std::lock_guard lock(device.mutex);
        if (!source_) return;
        device.mix().remove(source_.get());
        source_.reset(); // no cycle uses it any more: the callback's captures may end
        device.closeIfUnused();
    }

private:
    std::unique_ptr<OutputSource> source_;
};

} // namespace

std::shared_ptr<AudioOutput> makePortAudioOutput() {
    return std::make_shared<PortAudioOutput>();
}

} // namespace kovix::platform
