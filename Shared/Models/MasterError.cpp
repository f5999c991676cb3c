/*
 * Maps each error kind to its German message. message() and what() return the same static string
 * literal, so the text stays valid after the exception is gone and nothing is allocated.
 */
#include "MasterError.h"

namespace kovix::models {

namespace {
// Null-terminated literals, so what() can hand them out directly.
const char* text(MasterError::Kind kind) noexcept {
    switch (kind) {
        case MasterError::Kind::invalidPreset:
            return "Das Preset ist ungültig oder gehört zu einer anderen Version.";
        case MasterError::Kind::unsupported:
            return "Bitte eine Mono- oder Stereo-Datei mit 8–192 kHz verwenden.";
        case MasterError::Kind::silent:
            return "Die Datei enthält zu wenig auswertbares Audiosignal.";
        case MasterError::Kind::allocation:
            return "Der Audiopuffer konnte nicht angelegt werden.";
        case MasterError::Kind::sameFile:
            return "Bitte einen anderen Dateinamen für den Export wählen.";
    }
    // Reached only for a Kind value outside the five enumerators, e.g. one cast from an integer;
    // what() then still returns a valid empty string.
    return "";
}
} // namespace

std::string_view MasterError::message() const noexcept {
    return text(kind_);
}

const char* MasterError::what() const noexcept {
    return text(kind_);
}

} // namespace kovix::models
