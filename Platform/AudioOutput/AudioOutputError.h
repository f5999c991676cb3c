// Failures of the audio output, as the user reads them: DomainErrors with German descriptions.
// A step that JACK or PortAudio refused carries that library's domain and its own code (JACK's
// jack_status_t bits, PortAudio's PaError); what the output decides itself carries outputDomain
// and one of the codes below.
#pragma once

#include "DomainError.h"

#include <cstddef>
#include <string_view>

namespace kovix::platform {

inline constexpr std::string_view outputDomain = "KOVIXMaster.Output";
inline constexpr std::string_view jackDomain = "JACK";
inline constexpr std::string_view portAudioDomain = "PortAudio";

// Codes of the output domain.
enum AudioOutputErrorCode : long {
    outputUnreachable = 1,     // no audio server and no output device answers, or one hangs
    outputRateUnsupported = 2, // outputs exist, but none plays the source's rate
    outputLimitReached = 3,    // the shared stream already plays as many sources as it mixes
    outputLost = 4,            // the device stopped calling back by itself
};

// Neither an audio server nor an output device can be reached: none is there, or one does not
// answer (a call into it did not return in time).
DomainError outputUnreachableError();

// Outputs exist, but none plays two channels at this rate, neither directly nor converted to
// its own rate.
DomainError noOutputAtRateError(double sampleRate);

// The shared stream already plays `sources` sources.
DomainError outputLimitError(std::size_t sources);

// The device stopped calling back by itself: its audio server was stopped or killed, or it was
// unplugged.
DomainError outputLostError();

// The library of `domain` (jackDomain, portAudioDomain) refused a step with its own code;
// `detail` names it for the user.
DomainError audioOutputError(std::string_view domain, long code, const char* detail);

} // namespace kovix::platform
