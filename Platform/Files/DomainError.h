// A platform error object: a domain, a code within it and one German description for the user.
//
// Every failure of the platform layers and of the file operations above them that is not one
// of the session model's own errors is thrown as a DomainError. The description is the text the
// user sees; the domain and code are stable for callers and tests.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kovix::platform {

class DomainError : public std::runtime_error {
public:
    DomainError(std::string domain, long code, const std::string& description)
        : std::runtime_error(description), domain_(std::move(domain)), code_(code) {}

    const std::string& domain() const noexcept { return domain_; }
    long code() const noexcept { return code_; }
    std::string_view description() const noexcept { return what(); }

private:
    std::string domain_;
    long code_;
};

// Domains of the platform layers.
inline constexpr std::string_view audioFileDomain = "KOVIXMaster.AudioFile";
inline constexpr std::string_view posixDomain = "POSIX";

// Codes of the audio-file domain.
enum AudioFileErrorCode : long {
    audioFileUnreadable = 1,  // not an audio file the readers understand, or no audio stream
    audioFileReadFailed = 2,  // decoding failed or the audio ended before its stated length
    audioFileWriteFailed = 3, // the writer could not be created, a write was short, or close failed
    audioFileTooLong = 4,     // a stated length beyond what the system processes
};

// An audio-file error whose German description names the file (its last path component) and,
// when errorNumber is not 0, adds the system's cause.
DomainError audioFileError(AudioFileErrorCode code, std::string_view fileName, int errorNumber = 0);

// A file-system error from errno, described in German: the operation that failed
// ("Die Datei … konnte nicht ersetzt werden") followed by the cause.
DomainError posixError(int errorNumber, std::string_view failedOperation);

} // namespace kovix::platform
