#include "AudioOutputError.h"

#include <portaudio.h>

#include <charconv>
#include <string>

namespace kovix::platform {

namespace {
// Locale-independent, without a fraction for whole rates ("44100", "22050.5").
std::string rateText(double sampleRate) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, sampleRate);
    return std::string(buffer, result.ptr);
}
} // namespace

DomainError noOutputAtRateError(double sampleRate) {
    return DomainError(std::string(audioOutputDomain), paInvalidSampleRate,
                       "Kein Audioausgang kann Stereo mit " + rateText(sampleRate) +
                           " Hz abspielen. Bitte ein Ausgabegerät anschließen oder den "
                           "Audioserver auf diese Abtastrate stellen.");
}

DomainError audioOutputError(int code, const char* detail) {
    return DomainError(
        std::string(audioOutputDomain), code,
        std::string("Die Audioausgabe konnte nicht gestartet werden (") + detail + ").");
}

DomainError outputLimitError(std::size_t sources) {
    return DomainError(std::string(audioOutputDomain), paInsufficientMemory,
                       "Die Audioausgabe spielt höchstens " + std::to_string(sources) +
                           " Vorschauen gleichzeitig. Bitte zuerst eine andere Vorschau beenden.");
}

DomainError outputLostError() {
    return DomainError(std::string(audioOutputDomain), paDeviceUnavailable,
                       "Die Wiedergabe wurde abgebrochen, weil das Ausgabegerät oder der "
                       "Audioserver nicht mehr erreichbar ist.");
}

} // namespace kovix::platform
