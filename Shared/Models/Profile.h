// The measurements of one signal: a song, a reference, a stem sum or a rendered master.
#pragma once

#include "KMEngine.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kovix::models {

struct Profile {
    std::string name;
    double rms = 0;                             // dB
    double peak = 0;                            // sample peak, dB
    double low = 0;                             // low-band energy relative to the whole signal, dB
    double high = 0;                            // high-band energy relative to the whole signal, dB
    double crest = 0;                           // peak minus RMS, dB
    double seconds = 0;                         // duration
    std::optional<double> lufs{};               // absent when not measured
    std::optional<double> truePeak{};           // dB, absent when not measured
    std::optional<std::int64_t> channelCount{}; // absent when unknown

    // The engine's "not measured" (-180) and NaN leave lufs and truePeak absent.
    static Profile fromAnalysis(std::string name, const KMAnalysis& analysis);

    // Whether the measurement can serve as song or reference; truePeak and name are not judged.
    bool usable() const noexcept;

    bool operator==(const Profile&) const = default;
};

} // namespace kovix::models
