// The format of an audio bus: sample rate, channel count, sample format and layout.
//
// Plain values, no allocation. The render path of this layer only moves non-interleaved 32-bit
// float channels; other formats exist so that a host can ask for them and be refused.
#pragma once

#include <cstdint>

namespace kovix::platform {

enum class SampleFormat : std::uint8_t { float32, float64, int16, int32 };

struct AudioFormat {
    double sampleRate = 44100;
    std::uint32_t channelCount = 2;
    SampleFormat commonFormat = SampleFormat::float32;
    bool interleaved = false;

    bool operator==(const AudioFormat&) const = default;
};

// The standard format: non-interleaved 32-bit float.
constexpr AudioFormat standardFormat(double sampleRate, std::uint32_t channels) noexcept {
    return {sampleRate, channels, SampleFormat::float32, false};
}

} // namespace kovix::platform
