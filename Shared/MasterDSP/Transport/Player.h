#pragma once

// The single-file player: one decoded file streamed through its own kernel.

#include <cstdint>

#include "Kernel.h"
#include "StereoSource.h"
#include "Transport.h"

namespace kovix::dsp {

class Player {
public:
    // A player for a source of frames samples at sampleRate (range checks are the caller's).
    // Throws std::bad_alloc; nothing stays allocated then.
    Player(uint64_t frames, double sampleRate);

    Kernel& kernel() noexcept { return kernel_; }
    StereoSource& source() noexcept { return source_; }
    Transport& transport() noexcept { return transport_; }
    const Transport& transport() const noexcept { return transport_; }

    // The audio thread's callback: writes n frames to left and right. Real-time: allocates
    // nothing, locks nothing, makes no system call.
    void render(float* left, float* right, uint32_t n) noexcept;

private:
    Kernel kernel_; // first member: the player's handle doubles as its kernel's handle
    StereoSource source_;
    Transport transport_;
    uint64_t cursor_ = 0;             // next source frame to read; render thread only
    uint64_t processedAtRestart_ = 0; // render thread only
};

} // namespace kovix::dsp
