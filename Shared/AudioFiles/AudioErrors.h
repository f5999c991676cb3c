// The subsystem's platform error objects. Failures that are not a MasterError are DomainErrors:
// the platform layers' own (audio files, POSIX) pass through unchanged, and the operations add
// the domains below with their German descriptions.
#pragma once

#include "DomainError.h"

#include <string_view>

namespace kovix::audio {

using platform::DomainError;

inline constexpr std::string_view exportDomain = "KOVIXMaster.Export";

// Domain "KOVIXMaster.Export", code 2: the third written file still peaked above the ceiling.
DomainError peakCheckError();

} // namespace kovix::audio
