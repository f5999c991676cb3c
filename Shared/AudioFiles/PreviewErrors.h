// The errors of the decoded-file cache and of the stem cache, with their German descriptions.
#pragma once

#include "AudioErrors.h"

#include <string_view>

namespace kovix::audio {

inline constexpr std::string_view cacheDomain = "KOVIXMaster.Cache";
inline constexpr std::string_view stemsDomain = "KOVIXMaster.Stems";

// Code 1: the file is empty or longer than the single-file preview holds (512 MB decoded).
DomainError previewLengthError();
// Code 1: no audio for the stem of this name.
DomainError missingStemAudioError(std::string_view stemName);
// Code 2: the stems' sample rates differ.
DomainError stemRateError();
// Code 3: the stems hold no audio or more than 1 GB decoded, or the mixer cannot be made.
DomainError stemSizeError();

} // namespace kovix::audio
