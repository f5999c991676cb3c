#include "AutomationStore.h"

#include <algorithm>

namespace kovix::dsp {

void AutomationStore::startRamp(uint32_t address, float start, float target,
                                uint32_t frames) noexcept {
    ramps_[address] = {
        start, target, 0, frames, revision(address), epoch_.load(std::memory_order_acquire)};
}

uint32_t AutomationStore::nextPiece(uint32_t remaining) noexcept {
    uint32_t piece = remaining;
    anyLive_ = false;
    for (uint32_t address = 0; address < kAddresses; ++address) {
        Ramp& ramp = ramps_[address];
        if (ramp.total == 0) continue;
        if (!isLive(address, ramp)) {
            ramp.total = 0;
            continue;
        }
        anyLive_ = true;
        piece = std::min({piece, ramp.total - ramp.elapsed, kMaxPiece});
    }
    return piece;
}

} // namespace kovix::dsp
