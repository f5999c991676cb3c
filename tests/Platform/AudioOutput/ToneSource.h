// A render callback that plays a stereo sine at its own rate and counts the frames it gave.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "AudioOutput.h"

namespace kovix::test {

struct ToneSource {
    double frequency, rate;
    double amplitude = 0.999;
    std::atomic<uint64_t> frames{0};

    platform::RenderCallback callback() {
        return [this](float* const* channels, uint32_t count, uint32_t n, bool&) -> int32_t {
            if (count != 2) return -1;
            const uint64_t first = frames.load(std::memory_order_relaxed);
            for (uint32_t i = 0; i < n; ++i) {
                const double phase = 2 * std::numbers::pi * frequency * double(first + i) / rate;
                channels[0][i] = channels[1][i] = float(amplitude * std::sin(phase));
            }
            frames.store(first + n, std::memory_order_release);
            return 0;
        };
    }
};

} // namespace kovix::test
