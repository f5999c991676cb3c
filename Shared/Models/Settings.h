// The nine values of one processing chain, in the order of automation addresses 0-8.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace kovix::models {

struct Settings {
    float input = 0;       // dB
    float low = 0;         // bass shelf, dB
    float high = 0;        // treble shelf, dB
    float threshold = -18; // compressor, dB
    float ratio = 1.5f;
    float makeup = 0;   // output gain, dB
    float ceiling = -1; // limiter, dB
    float mix = 100;    // processed share, percent
    float bypass = 0;   // 0 processed, 1 unprocessed

    static constexpr std::size_t count = 9;

    std::array<float, count> values() const noexcept;

    // Never fails: a list of another length gives the defaults, a non-finite value its field's
    // default, and a finite value is clamped into its field's range.
    static Settings fromValues(std::span<const float> values) noexcept;

    // fromValues(values()): equal to *this exactly when every field is finite and in range.
    Settings clamped() const noexcept;

    bool operator==(const Settings&) const = default;
};

struct SettingsRange {
    float lowest;
    float highest;
    float fallback; // the default, also what a non-finite value becomes
};

// Equal to the engine's own limits of addresses 0-8.
inline constexpr std::array<SettingsRange, Settings::count> settingsRanges{{
    {-24, 24, 0},  // input
    {-9, 9, 0},    // low
    {-9, 9, 0},    // high
    {-48, 0, -18}, // threshold
    {1, 6, 1.5f},  // ratio
    {-24, 24, 0},  // makeup
    {-12, 0, -1},  // ceiling
    {0, 100, 100}, // mix
    {0, 1, 0},     // bypass
}};

} // namespace kovix::models
