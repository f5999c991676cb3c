/*
 * Builds the DomainErrors of the audio output with German texts for the user. The output's own
 * failures carry outputDomain, and audioOutputError wraps a code from a library's domain with a
 * detail in parentheses.
 */
#include "AudioOutputError.h"

#include <charconv>
#include <string>

namespace kovix::platform {

namespace {
// Locale-independent, without a fraction for whole rates ("44100", "22050.5").
std::string rateText(double sampleRate) {
    char buffer[32];
    // With no format given, to_chars writes the shortest text that reads back as the same double.
    // That text always fits in 32 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, sampleRate);
    return std::string(buffer, result.ptr);
}

DomainError outputError(AudioOutputErrorCode code, const std::string& description) {
    // The domain is copied from the string_view into the std::string that DomainError takes.
    return DomainError(std::string(outputDomain), code, description);
}
} // namespace

DomainError outputUnreachableError() {
    return outputError(outputUnreachable,
                       "Die Wiedergabe konnte nicht gestartet werden, weil das Ausgabegerät "
                       "oder der Audioserver nicht erreichbar ist. Bitte ein Ausgabegerät "
                       "anschließen oder den Audioserver starten.");
}

DomainError noOutputAtRateError(double sampleRate) {
    return outputError(outputRateUnsupported,
                       "Kein Audioausgang kann Stereo mit " + rateText(sampleRate) +
                           " Hz abspielen. Bitte ein Ausgabegerät anschließen oder den "
                           "Audioserver auf diese Abtastrate stellen.");
}

DomainError outputLimitError(std::size_t sources) {
    return outputError(outputLimitReached,
                       "Die Audioausgabe spielt höchstens " + std::to_string(sources) +
                           " Vorschauen gleichzeitig. Bitte zuerst eine andere Vorschau beenden.");
}

DomainError outputLostError() {
    return outputError(outputLost, "Die Wiedergabe wurde abgebrochen, weil das Ausgabegerät oder "
                                   "der Audioserver nicht mehr erreichbar ist.");
}

DomainError audioOutputError(std::string_view domain, long code, const char* detail) {
    return DomainError(
        std::string(domain), code,
        std::string("Die Audioausgabe konnte nicht gestartet werden (") + detail + ").");
}

} // namespace kovix::platform
