#pragma once

#include <bit>
#include <cstdint>

namespace kovix::dsp {

// True when the smoothing step y + k * (target - y) leaves y exactly as it is, bit for bit: y
// already is the target and is not -0, which the step would turn into +0. Loops test this once
// per run of frames and skip the step while it holds, which is most of the time.
inline bool glideSettled(double y, double target) noexcept {
    return y == target && std::bit_cast<uint64_t>(y) == std::bit_cast<uint64_t>(target) &&
           std::bit_cast<uint64_t>(y) != std::bit_cast<uint64_t>(-0.0);
}

} // namespace kovix::dsp
