#include "DeviceStream.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cerrno>
#include <cstring>

#include "AudioOutputError.h"
#include "DenormalsOff.h"

namespace kovix::platform {

namespace {
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}

// libjack ends a client's notification thread with pthread_cancel. One cancelled while glibc
// loads its message catalog (the first strerror in a translated locale: libjack's error paths
// call it when the server goes) leaves glibc's locale locks held for ever, and every later
// strerror, and the process's exit, waits on them. Loaded here first, on a thread nobody cancels,
// the catalog leaves libjack's threads only the lookup.
void loadErrorTexts() {
    static_cast<void>(std::strerror(ENOENT));
}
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
    loadErrorTexts();
    quietAudioLibraries();
    if (auto stream = openJackStream()) return stream;
    if (auto stream = openPortAudioStream(sourceRate)) return stream;
    quietAudioLibraries(); // PortAudio's JACK host installed handlers of its own
    if (auto stream = openJackStream()) return stream;
    throw outputUnreachableError();
}

} // namespace kovix::platform
