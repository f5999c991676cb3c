/*
 * Wraps KMCreate and KMDestroy in a unique_ptr so each test's kernel is destroyed on scope exit,
 * and adds two helpers: one feeds a whole stereo signal through KMProcess in place, block by
 * block, and one takes the largest absolute sample.
 */
#pragma once

// Small helpers shared by the kernel tests.

#include <memory>
#include <vector>

#include "KMEngine.h"
#include "TestSignals.h"

namespace kovix::test {

struct KernelDeleter {
    void operator()(KMKernel* kernel) const { KMDestroy(kernel); }
};
using KernelPtr = std::unique_ptr<KMKernel, KernelDeleter>;

inline KernelPtr makeKernel(double rate = 48000.0) {
    return KernelPtr(KMCreate(rate));
}

// Runs a whole signal through KMProcess in blocks of blockFrames.
inline void processInBlocks(KMKernel* kernel, Stereo& signal, uint32_t blockFrames) {
    for (size_t done = 0; done < signal.frames(); done += blockFrames) {
        // The last block takes whatever remains, for example 1000 frames in blocks of 480 become
        // calls of 480, 480 and 40.
        const auto n = static_cast<uint32_t>(std::min<size_t>(blockFrames, signal.frames() - done));
        KMProcess(kernel, signal.left.data() + done, signal.right.data() + done, n);
    }
}

inline double peakOf(const std::vector<float>& samples, size_t from = 0) {
    double peak = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        peak = std::max(peak, double(std::fabs(samples[i])));
    return peak;
}

} // namespace kovix::test
