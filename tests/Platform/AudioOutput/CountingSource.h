// Render callbacks for the output tests: a signal played on both channels, counting the frames
// the output asked for.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "AudioOutput.h"

namespace kovix::test {

// signal(frame) gives the left and right sample of a frame.
template <class Signal>
struct CountingSource {
    Signal signal;
    std::atomic<uint64_t> frames{0};

    platform::RenderCallback callback() {
        return [this](float* const* channels, uint32_t count, uint32_t n, bool&) -> int32_t {
            if (count != 2) return -1;
            const uint64_t first = frames.load(std::memory_order_relaxed);
            for (uint32_t i = 0; i < n; ++i)
                std::tie(channels[0][i], channels[1][i]) = signal(first + i);
            frames.store(first + n, std::memory_order_release);
            return 0;
        };
    }
};

// A sine of the given frequency at its own rate, the same on both channels.
struct Tone {
    double frequency, rate;
    double amplitude = 0.999;

    std::pair<float, float> operator()(uint64_t frame) const {
        const float value =
            float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(frame) / rate));
        return {value, value};
    }
};

using ToneSource = CountingSource<Tone>;

} // namespace kovix::test
