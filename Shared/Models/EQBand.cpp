/*
 * Supplies the default equalizer points, the filler for empty engine slots, and the range check a
 * point must pass.
 */
#include "EQBand.h"

#include "Inside.h"

namespace kovix::models {

std::vector<EQBand> EQBand::defaults() {
    return {EQBand(80), EQBand(250), EQBand(750), EQBand(2000), EQBand(6000), EQBand(12000)};
}

EQBand EQBand::slotFiller() noexcept {
    EQBand filler(1000);
    filler.enabled = false;
    return filler;
}

bool EQBand::valid() const noexcept {
    // Sections must be 1 to 4; at 12 dB/octave each, 4 × 12 = 48 dB/octave is the steepest valid
    // cut.
    return sections >= 1 && sections <= 4 && inside(threshold, -60, 0) &&
           inside(maxReduction, 0, 18) && inside(frequency, 20, 20000) && inside(gain, -18, 18) &&
           inside(q, 0.2, 12);
}

} // namespace kovix::models
