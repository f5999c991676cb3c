/*
 * Clamps a chain's nine values field by field against settingsRanges, using the fixed field order
 * that values() and fromValues share.
 */
#include "Settings.h"

#include <algorithm>
#include <cmath>

namespace kovix::models {

std::array<float, Settings::count> Settings::values() const noexcept {
    return {input, low, high, threshold, ratio, makeup, ceiling, mix, bypass};
}

Settings Settings::fromValues(std::span<const float> values) noexcept {
    // A list of the wrong length gives all defaults; the rest are not partially read.
    if (values.size() != count) return Settings{};
    std::array<float, count> v{};
    for (std::size_t i = 0; i < count; ++i) {
        const SettingsRange& range = settingsRanges[i];
        // Example: a ratio of 7 becomes 6, and a NaN threshold becomes its fallback, -18.
        v[i] = std::isfinite(values[i]) ? std::min(std::max(values[i], range.lowest), range.highest)
                                        : range.fallback;
    }
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
}

Settings Settings::clamped() const noexcept {
    return fromValues(values());
}

} // namespace kovix::models
