// The mastering suggestion: shelves towards the reference's tonal balance, compression towards
// its crest factor (or a fixed one without a reference), and output gain towards the loudness
// target. Pure arithmetic on the session's values.
#pragma once

#include "Session.h"

#include <cstdint>
#include <optional>

namespace kovix::workflow {

// What the suggestion needs beyond the session.
struct SuggestionContext {
    bool keepOutputGain = false; // a stem in the host keeps its level: no loudness target
    // Added to a measured LUFS before comparing it with the target: a mono song heard on two
    // speakers is 3.01 dB louder than measured.
    double loudnessOffset = 0;
};

// The loudness offset of a song for a unit bus of busChannels (none: no unit, stereo playback).
double monoLoudnessOffset(const models::Profile& song, std::optional<std::uint32_t> busChannels);

// Precondition: song is the session's usable song profile. The EQ, compressor times, width and
// true-peak switch are not part of the suggestion; ceiling and bypass keep their values.
models::Settings suggestedSettings(const models::Session& session, const models::Profile& song,
                                   const SuggestionContext& context);

} // namespace kovix::workflow
