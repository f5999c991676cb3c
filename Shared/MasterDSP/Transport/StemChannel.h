#pragma once

// One stem of the stem mixer: its source, its own kernel in the Stem role, and the level, pan,
// mute and solo with which it enters the sum.

#include <atomic>
#include <cstdint>

#include "Kernel.h"
#include "StereoSource.h"

namespace kovix::dsp {

class StemChannel {
public:
    // Throws std::bad_alloc; nothing stays allocated then.
    StemChannel(uint64_t frames, double sampleRate);

    Kernel& kernel() noexcept { return kernel_; }
    StereoSource& source() noexcept { return source_; }

    // Control side, any thread. Ignored when levelDb or pan is not finite; level clamped to
    // -60..12 dB, pan to -1..1. With immediate set, the render jumps to the new gains at its
    // next block instead of gliding (the gains belong to the render thread, so this is only a
    // request).
    void setChannel(float levelDb, float pan, bool mute, bool solo, bool immediate) noexcept;
    bool soloed() const noexcept { return solo_.load(std::memory_order_acquire) > 0.5f; }

    // Render side, the audio thread only; real-time: no allocation, no lock.

    // Jumps to the current gains if an immediate change is pending.
    void takeImmediateChange(bool anySoloed) noexcept;
    // Runs frames of the stem from cursor through its kernel (in scratch) and adds them to
    // left and right, gliding the gains with coefficient glide per frame.
    void mixInto(uint64_t cursor, uint32_t frames, float* scratchLeft, float* scratchRight,
                 float* left, float* right, bool anySoloed, double glide) noexcept;
    // Rewinds to the beginning: clears the kernel's signal state if it was used.
    void restart() noexcept;

private:
    struct Gains {
        double left;
        double right;
    };
    Gains targetGains(bool anySoloed) const noexcept;

    Kernel kernel_; // first member: the stem's kernel handle is the channel's address
    StereoSource source_;
    std::atomic<float> levelDb_{0.0f};
    std::atomic<float> pan_{0.0f};
    std::atomic<float> mute_{0.0f};
    std::atomic<float> solo_{0.0f};
    std::atomic<bool> immediateChange_{false};
    double leftGain_ = 1.0;  // render thread only
    double rightGain_ = 1.0; // render thread only
    uint64_t processedAtRestart_ = 0;
};

} // namespace kovix::dsp
