// Failures of the audio output to start, as the user reads them: DomainErrors of the domain
// "PortAudio" whose code is PortAudio's error number and whose description is German.
#pragma once

#include "DomainError.h"

#include <cstddef>
#include <string_view>

namespace kovix::platform {

inline constexpr std::string_view audioOutputDomain = "PortAudio";

// No output device plays two channels, neither at this rate nor converted to its own rate
// (code paInvalidSampleRate).
DomainError noOutputAtRateError(double sampleRate);

// PortAudio refused a step (initialising, opening or starting the stream).
DomainError audioOutputError(int code, const char* detail);

// The shared stream already plays as many sources as it mixes (code paInsufficientMemory).
DomainError outputLimitError(std::size_t sources);

// The device stopped calling back by itself: its audio server was stopped or killed, or it was
// unplugged (code paDeviceUnavailable).
DomainError outputLostError();

} // namespace kovix::platform
