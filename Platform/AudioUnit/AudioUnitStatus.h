// Status codes of the audio unit layer, and the error that carries one out of a throwing call.
//
// Render calls return a status (0 on success) instead of throwing: they run on the host's
// real-time thread. Control calls that fail with a status (allocation refusing a bus format)
// throw StatusError. Nothing here allocates except the error's message.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace kovix::platform {

using AUStatus = std::int32_t;

inline constexpr AUStatus noErr = 0;
inline constexpr AUStatus kAudioUnitErr_Uninitialized = -10867;
inline constexpr AUStatus kAudioUnitErr_FormatNotSupported = -10868;
inline constexpr AUStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
inline constexpr AUStatus kAudioUnitErr_NoConnection = -10876;

// An operating-system status as an error; the domain is always the OS-status domain.
class StatusError : public std::runtime_error {
public:
    explicit StatusError(AUStatus status);
    AUStatus status() const noexcept { return status_; }

private:
    AUStatus status_;
};

} // namespace kovix::platform
