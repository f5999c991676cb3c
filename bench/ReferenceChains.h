#pragma once

// The two chains the kernel's speed is measured on, set up on any kernel type with the Kernel
// interface (the current one, or an older build compiled under another namespace for a
// side-by-side comparison). The output-hash test renders the same chains.

#include <cstdint>

#include "KMEngine.h"

namespace kovix::bench {

// A typical master: six bells, both shelves, the compressor working, width 110 %, true-peak
// limiting, every smoothed value at its target.
template <class Chain>
void setUpTypicalMaster(Chain& kernel) {
    const float frequencies[6] = {80, 250, 750, 2000, 6000, 12000};
    const float gains[6] = {2, -1.5f, 1, -2, 1.5f, 3};
    for (uint32_t b = 0; b < 6; ++b) kernel.setEQBand(b, true, frequencies[b], gains[b], 0.9f);
    kernel.setChainValue(KMLowShelf, 1.5f);
    kernel.setChainValue(KMHighShelf, 1.0f);
    kernel.setChainValue(KMThreshold, -20.0f);
    kernel.setChainValue(KMRatio, 2.5f);
    kernel.setChainValue(KMMakeup, 4.0f);
    kernel.setMasterOptions(true, false, 110.0f);
    kernel.requestSnap();
}

// The worst case: sixteen dynamic bells all reducing inside their gain-computer range, and the
// live analysis running.
template <class Chain>
void setUpWorstCase(Chain& kernel) {
    setUpTypicalMaster(kernel);
    for (uint32_t b = 0; b < 16; ++b) {
        kernel.setEQBand(b, true, 40.0f * float(b + 1) * float(b + 1), 2.0f, 1.5f);
        kernel.setDynamicEQ(b, true, -45.0f, 18.0f);
    }
    kernel.startAnalysis();
}

} // namespace kovix::bench
