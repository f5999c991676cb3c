#pragma once

namespace kovix::models {

// Whether value lies in [lowest, highest]; false for NaN, which lies in no range.
constexpr bool inside(double value, double lowest, double highest) noexcept {
    return value >= lowest && value <= highest;
}

} // namespace kovix::models
