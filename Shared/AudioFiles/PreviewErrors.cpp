/*
 * Builds the errors of the preview caches. Each one pairs the cache or stems domain and a code
 * with a German message for the user. Codes are distinct within the stems domain (1 to 3), and the
 * stem name is inserted as given.
 */
#include "PreviewErrors.h"

#include <string>

namespace kovix::audio {

DomainError previewLengthError() {
    return DomainError(
        std::string(cacheDomain), 1,
        "Die Hörvorschau unterstützt bis zu 512 MB dekodierte Audiodaten. Bitte eine "
        "kürzere Datei oder eine niedrigere Abtastrate verwenden.");
}

DomainError missingStemAudioError(std::string_view stemName) {
    return DomainError(std::string(stemsDomain), 1,
                       "Audiodatei fehlt: " + std::string(stemName) +
                           ". Bitte das Stem-Projekt öffnen oder die Dateien erneut laden.");
}

DomainError stemRateError() {
    return DomainError(std::string(stemsDomain), 2,
                       "Alle Stems brauchen dieselbe Abtastrate, zum Beispiel 44,1 oder 48 kHz. "
                       "Bitte mit gleicher Abtastrate aus deiner DAW exportieren. Unterschiedliche "
                       "Längen sind erlaubt.");
}

DomainError stemSizeError() {
    return DomainError(std::string(stemsDomain), 3,
                       "Die Stem-Vorschau unterstützt insgesamt bis zu 1 GB dekodierte "
                       "Stereo-Audiodaten und maximal 16 Stems. Bitte weniger oder kürzere Stems "
                       "laden.");
}

} // namespace kovix::audio
