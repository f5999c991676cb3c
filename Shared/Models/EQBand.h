// One point of the 16-point equalizer.
#pragma once

#include "FilterKind.h"

#include <cstdint>
#include <vector>

namespace kovix::models {

struct EQBand {
    double frequency; // centre or corner, Hz
    double gain = 0;  // dB
    double q = 1;
    bool enabled = true;
    FilterKind kind = FilterKind::bell;
    std::int64_t sections = 2; // cascaded 12 dB/octave sections of a cut
    bool dynamic = false;      // works as a dynamic bell
    double threshold = -24;    // dynamic bell, dB
    double maxReduction = 6;   // dynamic bell, dB

    // The frequency is kept as given, not clamped.
    explicit EQBand(double frequency) noexcept : frequency(frequency) {}

    // The equalizer of a new session or stem: six neutral bells from 80 Hz to 12 kHz.
    static std::vector<EQBand> defaults();

    // What an engine band slot without a point holds: a disabled 1000 Hz bell.
    static EQBand slotFiller() noexcept;

    // Range check only; kind, enabled and dynamic are not judged, nothing is repaired.
    bool valid() const noexcept;

    bool operator==(const EQBand&) const = default;
};

} // namespace kovix::models
