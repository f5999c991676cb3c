/*
 * Builds the export domain's code-2 peak-check error, which tells the user the destination stayed
 * unchanged.
 */
#include "AudioErrors.h"

#include <string>

namespace kovix::audio {

DomainError peakCheckError() {
    return DomainError(std::string(exportDomain), 2,
                       "Die Spitzenprüfung konnte nicht eingehalten werden. Die bestehende "
                       "Zieldatei wurde nicht verändert.");
}

} // namespace kovix::audio
