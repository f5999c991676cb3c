/*
 * Builds the German texts users see for platform errors. audioFileError combines a sentence per
 * code, naming the file in German quotation marks, with an optional system cause. posixError
 * appends the cause to the caller's operation text. germanCause maps common errno values to fixed
 * sentences and otherwise falls back to the number.
 */
#include "DomainError.h"

#include <cerrno>

namespace kovix::platform {

namespace {

// German causes for the errors a file operation meets in practice; others get a general text
// with the number, so the user can still report it.
std::string germanCause(int errorNumber) {
    // Paired cases share one sentence: a full disk and an exceeded quota read alike, as do both
    // permission errors.
    switch (errorNumber) {
        case ENOSPC:
        case EDQUOT:
            return "Auf dem Datenträger ist nicht genug Speicherplatz frei.";
        case EFBIG:
            return "Die Datei überschreitet die erlaubte Größe.";
        case EACCES:
        case EPERM:
            return "Keine Berechtigung für diesen Ort.";
        case EROFS:
            return "Der Datenträger ist schreibgeschützt.";
        case ENOENT:
            return "Die Datei oder der Ordner existiert nicht.";
        case ENOTDIR:
            return "Ein Teil des Pfads ist kein Ordner.";
        case EISDIR:
            return "Der Pfad ist ein Ordner.";
        case EXDEV:
            return "Quelle und Ziel liegen auf verschiedenen Datenträgern.";
        case EIO:
            return "Ein Ein-/Ausgabefehler ist aufgetreten.";
        case ENAMETOOLONG:
            return "Der Dateiname ist zu lang.";
        default:
            // An unlisted value such as 200 yields "Systemfehler 200.", so the number still
            // reaches a report.
            return "Systemfehler " + std::to_string(errorNumber) + ".";
    }
}

std::string quoted(std::string_view fileName) {
    return "„" + std::string(fileName) + "“";
}

} // namespace

DomainError audioFileError(AudioFileErrorCode code, std::string_view fileName, int errorNumber) {
    std::string text;
    switch (code) {
        case audioFileUnreadable:
            text =
                "Die Datei " + quoted(fileName) + " konnte nicht als Audiodatei geöffnet werden.";
            break;
        case audioFileReadFailed:
            text = "Die Audiodaten von " + quoted(fileName) +
                   " konnten nicht vollständig gelesen werden.";
            break;
        case audioFileWriteFailed:
            text = "Die Audiodatei " + quoted(fileName) + " konnte nicht geschrieben werden.";
            break;
        case audioFileTooLong:
            text = "Die Datei " + quoted(fileName) + " ist zu lang.";
            break;
    }
    // Zero means no system cause, so the text ends after the file sentence; otherwise one space
    // joins the cause, e.g. audioFileWriteFailed with ENOSPC adds the disk-space sentence.
    if (errorNumber != 0) text += " " + germanCause(errorNumber);
    // The enum value becomes the error's long code, e.g. 3 for a failed write.
    return DomainError(std::string(audioFileDomain), code, text);
}

DomainError posixError(int errorNumber, std::string_view failedOperation) {
    // No quoting here, because failedOperation already carries its own wording and quoted name.
    return DomainError(std::string(posixDomain), errorNumber,
                       std::string(failedOperation) + " " + germanCause(errorNumber));
}

} // namespace kovix::platform
