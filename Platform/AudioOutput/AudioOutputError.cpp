#include "AudioOutputError.h"

#include <charconv>

namespace kovix::platform {

namespace {
// Locale-independent, without a fraction for whole rates ("44100", "22050.5").
std::string rateText(double sampleRate) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, sampleRate);
    return std::string(buffer, result.ptr);
}
} // namespace

AudioOutputError::AudioOutputError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

AudioOutputError AudioOutputError::noDeviceForRate(double sampleRate) {
    return AudioOutputError(0, "Kein Audioausgang kann Stereo mit " + rateText(sampleRate) +
                                   " Hz abspielen. Bitte ein Ausgabegerät anschließen oder den "
                                   "Audioserver auf diese Abtastrate stellen.");
}

AudioOutputError AudioOutputError::failed(int code, const char* detail) {
    return AudioOutputError(
        code, std::string("Die Audioausgabe konnte nicht gestartet werden (") + detail + ").");
}

} // namespace kovix::platform
