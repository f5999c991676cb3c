#pragma once

// The stem mixer: up to sixteen stems, each through its own kernel in the Stem role, summed
// with level, pan, mute and solo and processed through a master kernel.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Kernel.h"
#include "StemChannel.h"
#include "Transport.h"

namespace kovix::dsp {

class StemMixer {
public:
    static constexpr uint32_t maxStems = 16;
    static constexpr uint32_t pieceFrames = 1024; // largest piece a stem is processed in

    // One stem per entry of frameCounts (range checks are the caller's). Throws
    // std::bad_alloc; everything built so far is released then.
    StemMixer(const uint64_t* frameCounts, uint32_t stemCount, double sampleRate);

    Kernel& master() noexcept { return master_; }
    uint32_t stemCount() const noexcept { return uint32_t(stems_.size()); }
    StemChannel& stem(uint32_t index) noexcept { return *stems_[index]; }
    Transport& transport() noexcept { return transport_; }
    const Transport& transport() const noexcept { return transport_; }

    // Frames of delay of the mix: one stem kernel plus the master kernel.
    uint32_t latency() const noexcept { return 2 * master_.lookAhead(); }

    // The audio thread's callback: writes n frames to left and right. Real-time: allocates
    // nothing, locks nothing, makes no system call.
    void render(float* left, float* right, uint32_t n) noexcept;

private:
    bool anySoloed() const noexcept;

    Kernel master_; // first member: the mixer's handle doubles as the master kernel's handle
    std::vector<std::unique_ptr<StemChannel>> stems_; // filled at creation, never resized later
    uint64_t longest_ = 0;
    uint64_t cursor_ = 0; // next frame to read; render thread only
    Transport transport_;
    uint64_t masterProcessedAtRestart_ = 0; // render thread only
    double glide_;                          // per-frame coefficient of the 15 ms gain glide
    std::array<float, pieceFrames> scratchLeft_{};
    std::array<float, pieceFrames> scratchRight_{};
};

} // namespace kovix::dsp
