#include "AutomationStore.h"

#include <algorithm>

namespace kovix::dsp {

void AutomationStore::startRamp(uint32_t address, float start, float target,
                                uint32_t frames) noexcept {
    // The ramp records the address's revision and the epoch as they are now, so any later write to
    // the address or a cancelAll makes it stale.
    ramps_[address] = {
        start, target, 0, frames, revision(address), epoch_.load(std::memory_order_acquire)};
}

uint32_t AutomationStore::nextPiece(uint32_t remaining) noexcept {
    uint32_t piece = remaining;
    // Reset on every scan, so advance returns at once when no ramp is live.
    anyLive_ = false;
    forEachLiveRamp([&](uint32_t, Ramp& ramp) {
        anyLive_ = true;
        // Example: 128 frames remaining and a ramp at 90 of 100 frames gives min(128, 10, 32) =
        // 10, so the piece ends exactly where the ramp does.
        piece = std::min({piece, ramp.total - ramp.elapsed, kMaxPiece});
    });
    return piece;
}

} // namespace kovix::dsp
