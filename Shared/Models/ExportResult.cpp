/*
 * Builds the export summary text. Numbers go through std::to_chars, so the decimal separator is a
 * full stop under any locale. The measured level is picked by the mode string. The closing note
 * depends on the normalisation flag and on whether that level lies within 0.2 of the target.
 */
#include "ExportResult.h"

#include <charconv>
#include <cmath>

namespace kovix::models {

namespace {
// Fixed-point like "%.Nf" but independent of the process locale.
std::string fixed(double value, int decimals) {
    char buffer[400]; // room for the widest double in fixed notation
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string integer(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

constexpr double notMeasured = -180;
constexpr double metTolerance = 0.2;
} // namespace

std::string ExportResult::summary() const {
    const double lufs = profile.lufs.value_or(notMeasured);
    const double measured = mode == "LUFS" ? lufs : profile.rms;
    // E.g. with target -14, a measured -14.15 is off by 0.15 and counts as met, while -13.7 is off
    // by 0.3 and does not; an unmeasured LUFS reads as -180 and misses such a target.
    const bool met = std::abs(measured - target) <= metTolerance; // NaN: not met
    const char* note =
        !normalized ? "Ohne Ziel-Normalisierung exportiert."
        : met       ? "Lautheitsziel erreicht (±0,2)."
              : "Lautheitsziel nicht vollständig erreichbar. Spitzenbegrenzung und Regelbereich "
                "haben Vorrang.";
    return filename + " · " + integer(bits) + " Bit\nRMS: " + fixed(profile.rms, 1) +
           " dBFS · LUFS-I: " + fixed(lufs, 1) +
           "\nTrue Peak (4×): " + fixed(profile.truePeak.value_or(profile.peak), 2) +
           " dBTP · Ziel: " + fixed(target, 1) + " " + mode + "\n" + note;
}

} // namespace kovix::models
