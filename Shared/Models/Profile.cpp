/*
 * Turns an engine analysis into a Profile, leaving lufs and truePeak absent when the engine
 * reports its not-measured value. It also judges whether a profile can serve as song or reference.
 */
#include "Profile.h"

#include <cmath>

namespace kovix::models {

namespace {
// The engine reports -180 for a level it did not measure; the margin keeps rounding out.
constexpr double measuredAbove = -179;

std::optional<double> measured(double level) {
    // E.g. -180 becomes absent, and so does NaN, since every comparison with NaN is false; -178.5
    // is kept.
    if (level > measuredAbove) return level;
    return std::nullopt;
}
} // namespace

Profile Profile::fromAnalysis(std::string name, const KMAnalysis& analysis) {
    return Profile{
        .name = std::move(name),
        .rms = analysis.rms,
        .peak = analysis.peak,
        .low = analysis.low,
        .high = analysis.high,
        .crest = analysis.crest,
        .seconds = analysis.seconds,
        .lufs = measured(analysis.lufs),
        .truePeak = measured(analysis.truePeak),
        .channelCount = static_cast<std::int64_t>(analysis.channelCount),
    };
}

bool Profile::usable() const noexcept {
    using std::isfinite;
    if (lufs && !isfinite(*lufs)) return false;
    // An unknown channel count passes; a known one must be 1 or 2.
    if (channelCount && *channelCount != 1 && *channelCount != 2) return false;
    return seconds > 0.5 && rms > -70 && isfinite(rms) && isfinite(peak) && isfinite(low) &&
           isfinite(high) && isfinite(crest) && isfinite(seconds);
}

} // namespace kovix::models
