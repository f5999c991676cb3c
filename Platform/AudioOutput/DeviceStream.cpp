#include "DeviceStream.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include "AudioOutputError.h"
#include "DenormalsOff.h"

namespace kovix::platform {

namespace {
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}
} // namespace

void quietAudioLibraries() {
    snd_lib_error_set_handler(&quietAlsa);
    jack_set_error_function(&quietJack);
    jack_set_info_function(&quietJack);
}

void DeviceStream::render(float* const* channels, uint32_t frames) noexcept {
    const DenormalsOff flushDenormals;
    mix_.render(channels, frames);
}

std::unique_ptr<DeviceStream> openDeviceStream(double sourceRate) {
    quietAudioLibraries();
    if (auto stream = openJackStream()) return stream;
    if (auto stream = openPortAudioStream(sourceRate)) return stream;
    quietAudioLibraries(); // PortAudio's JACK host installed handlers of its own
    if (auto stream = openJackStream()) return stream;
    throw outputUnreachableError();
}

} // namespace kovix::platform
