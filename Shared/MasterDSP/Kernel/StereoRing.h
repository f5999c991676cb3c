#pragma once

#include <algorithm>
#include <cstdint>

namespace kovix::dsp {

// Two channels of 32-bit samples indexed by the kernel's sample counter modulo 4096; a
// fixed array, so writing and reading never allocate.
struct StereoRing {
    static constexpr uint32_t kSize = 4096;
    static constexpr uint32_t kMask = kSize - 1;

    float left[kSize] = {};
    float right[kSize] = {};

    // Back to all zeros. Below kSize samples since the last clear only the slots up to the
    // counter were written, so a restart after a short run stays cheap.
    void clearUsed(uint64_t counter) noexcept {
        const uint64_t used = std::min<uint64_t>(counter, kSize);
        std::fill_n(left, used, 0.0f);
        std::fill_n(right, used, 0.0f);
    }
};

} // namespace kovix::dsp
