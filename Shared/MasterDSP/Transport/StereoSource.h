#pragma once

// A decoded file or stem held in memory as two channels, for the player and the stem mixer.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kovix::dsp {

// The sample rates the player and the stem mixer accept.
inline bool isPlaybackRate(double rate) noexcept {
    return std::isfinite(rate) && rate >= 8000.0 && rate <= 192000.0;
}

class StereoSource {
public:
    // Two zero-filled channels of frames samples. Throws std::bad_alloc; nothing stays
    // allocated then.
    explicit StereoSource(uint64_t frames);

    uint64_t frames() const noexcept { return frames_; }

    // Copies count frames of each channel to offset. False, without copying, when the range
    // does not fit. Plain stores: a render running meanwhile may read a mix of old and new.
    bool load(const float* left, const float* right, uint64_t offset, uint32_t count) noexcept;

    // Writes count frames starting at cursor into left and right, 0 past the end.
    // Real-time: no allocation, no lock.
    void read(uint64_t cursor, float* left, float* right, uint32_t count) const noexcept;

private:
    // Each channel is an anonymous mapping of its own (see StereoSource.cpp); the release
    // needs its length.
    struct MappedRelease {
        size_t bytes = 0;
        void operator()(float* samples) const noexcept;
    };
    using Channel = std::unique_ptr<float, MappedRelease>;
    static Channel mapChannel(uint64_t frames);

    Channel left_;
    Channel right_;
    uint64_t frames_;
};

} // namespace kovix::dsp
