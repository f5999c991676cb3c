// PortAudio's output where no JACK server answers: one stream of two deinterleaved float
// channels. It runs at the first source's rate where a device offers it (the default device
// first), so that source plays bit-exact; otherwise at the device's own rate, and every source
// at another rate is converted in the callback. A machine without any stereo output gives no
// stream; devices that take neither rate refuse with the rate error.
//
// PortAudio's control functions are not thread-safe and belong to the whole process, so every
// call but the activity check is made under one process-wide lock. Opening takes it with a
// bound: a stream whose device went away may hold it for as long as it takes to close.

#include <portaudio.h>

#include <chrono>
#include <mutex>
#include <optional>

#include "AudioOutputError.h"
#include "DeviceStream.h"
#include "ServerLock.h"

namespace kovix::platform {

namespace {

constexpr int kChannels = 2;
constexpr std::chrono::seconds kLockWait{2};

// The lock around PortAudio's control functions. Never destroyed: a stream may still close on a
// thread that its closer abandoned (OutputDevice::closeWait), while the process exits and after
// every static has ended.
ServerLock& portAudioLock() {
    static auto* const lock = new ServerLock;
    return *lock;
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

bool anyStereoOutput() {
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex device = 0; device < count; ++device) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (info != nullptr && info->maxOutputChannels >= kChannels) return true;
    }
    return false;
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
    if (error != paNoError) throw audioOutputError(portAudioDomain, error, Pa_GetErrorText(error));
}

class PortAudioStream final : public DeviceStream {
public:
    explicit PortAudioStream(double rate) : DeviceStream(rate) {}
    ~PortAudioStream() override { close(); }

    // Caller holds the PortAudio lock and has initialised PortAudio; the stream terminates it
    // again when it closes, and at once when this throws.
    void open(const PaStreamParameters& parameters) {
        initialised_ = true;
        try {
            check(Pa_OpenStream(&stream_, nullptr, &parameters, rate(),
                                paFramesPerBufferUnspecified, paNoFlag, &PortAudioStream::cycle,
                                this));
            check(Pa_StartStream(stream_));
        } catch (...) {
            release();
            throw;
        }
    }

    bool running() const noexcept override {
        // A close in progress is not waited for: a stream being closed no longer runs.
        const std::unique_lock handle(handle_, std::try_to_lock);
        return handle && stream_ != nullptr && Pa_IsStreamActive(stream_) == 1;
    }

    // Returns only after the last callback has finished. Waits for the lock without bound: the
    // caller closes on a thread it may abandon.
    void close() noexcept override {
        const std::lock_guard handle(handle_);
        if (!initialised_) return;
        const std::lock_guard lock(portAudioLock());
        release();
    }

private:
    // Real-time thread: no allocation, no lock, no logging.
    static int cycle(const void*, void* output, unsigned long frames,
                     const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self) {
        static_cast<PortAudioStream*>(self)->render(static_cast<float* const*>(output),
                                                    static_cast<uint32_t>(frames));
        return paContinue;
    }

    // Caller holds the PortAudio lock.
    void release() noexcept {
        if (stream_ != nullptr) {
            Pa_AbortStream(stream_);
            Pa_CloseStream(stream_);
            stream_ = nullptr;
        }
        Pa_Terminate();
        initialised_ = false;
    }

    mutable std::mutex handle_; // guards the members below against a close
    PaStream* stream_ = nullptr;
    bool initialised_ = false;
};

} // namespace

std::unique_ptr<DeviceStream> openPortAudioStream(double sourceRate) {
    // An earlier stream whose device went away may be closing for ever.
    if (!portAudioLock().tryLockFor(kLockWait)) throw outputUnreachableError();
    const std::lock_guard lock(portAudioLock(), std::adopt_lock);
    {
        const auto jack = lockJackClients(); // the scan opens a JACK client
        check(Pa_Initialize());
        // A JACK server that started after it was asked for: its stream is the system's own.
        if (Pa_HostApiTypeIdToHostApiIndex(paJACK) >= 0) {
            Pa_Terminate();
            return nullptr;
        }
    }
    double rate = sourceRate;
    auto parameters = firstOutput(sourceRate);
    if (!parameters) {
        parameters = firstOutput(std::nullopt);
        if (parameters) rate = Pa_GetDeviceInfo(parameters->device)->defaultSampleRate;
    }
    if (!parameters) {
        const bool devices = anyStereoOutput();
        Pa_Terminate();
        if (!devices) return nullptr;
        throw noOutputAtRateError(sourceRate);
    }
    auto stream = std::make_unique<PortAudioStream>(rate);
    stream->open(*parameters);
    return stream;
}

} // namespace kovix::platform
