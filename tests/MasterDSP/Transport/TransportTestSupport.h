#pragma once

// Helpers shared by the player and stem mixer tests.

#include <cstdint>
#include <vector>

#include "KMEngine.h"
#include "TestSignals.h"

namespace kovix::test {

constexpr double testRate = 48000.0;
constexpr uint32_t lookAhead48k = 240; // 5 ms at 48 kHz

// Renders total frames through render in blocks of block frames and returns them joined.
template <typename Render>
Stereo renderInBlocks(Render render, size_t total, uint32_t block) {
    Stereo out(total);
    for (size_t done = 0; done < total; done += block) {
        const uint32_t frames = uint32_t(std::min<size_t>(block, total - done));
        render(out.left.data() + done, out.right.data() + done, frames);
    }
    return out;
}

// Makes a kernel pass its raw input through, delayed by the look-ahead, from the first sample.
inline void bypassKernel(KMKernel* kernel) {
    KMSet(kernel, KMBypass, 1.0f);
    KMSnapParameters(kernel);
}

} // namespace kovix::test
