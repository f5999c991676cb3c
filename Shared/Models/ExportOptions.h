// How a master is written to WAV.
#pragma once

#include <cstdint>

namespace kovix::models {

struct ExportOptions {
    std::int64_t bits = 24; // 16 or 24 in a valid session
    bool dither = true;
    bool normalize = true; // loudness normalisation towards the session's target

    bool operator==(const ExportOptions&) const = default;
};

} // namespace kovix::models
