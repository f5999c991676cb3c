#pragma once

// Restarting playback from the beginning: resets a kernel only when it has processed audio
// since its last restart, so a stem mixer that restarts does not clear seventeen untouched
// kernels on the audio thread.

#include <cstdint>

#include "Handles.h"
#include "Kernel.h"

namespace kovix::dsp {

// processedAtRestart holds the kernel's processed-frame count as of the last restart that went
// through here. Real-time: no allocation, no lock.
inline void restartKernel(Kernel& kernel, uint64_t& processedAtRestart) noexcept {
    const uint64_t processed = KMProcessedFrames(handleOf(&kernel));
    if (processed == processedAtRestart) return;
    kernel.reset();
    processedAtRestart = processed;
}

} // namespace kovix::dsp
