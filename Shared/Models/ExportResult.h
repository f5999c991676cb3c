// The outcome of one WAV export.
#pragma once

#include "Profile.h"

#include <cstdint>
#include <string>

namespace kovix::models {

struct ExportResult {
    std::string filename; // last path component of the written file
    Profile profile;      // measurement of the written file
    double target = 0;    // the loudness target of the session's mode
    std::string mode;     // the session's loudness mode
    std::int64_t bits = 24;
    bool normalized = false; // the session's normalisation option
    double ceiling = 0;      // kept for callers, not shown

    // Four German lines, numbers with a full stop whatever the process locale.
    std::string summary() const;
};

} // namespace kovix::models
