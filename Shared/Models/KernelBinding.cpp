/*
 * Forwards session values to the KM engine calls and reads live state back. applyEQ writes the
 * point count and then every one of the 16 slots, taking a point where one exists and the slot
 * filler otherwise, so no slot keeps a band from an earlier, longer list. The other apply
 * functions forward master options and compressor times. The readers copy out the spectrum and the
 * per-slot dynamic reductions.
 */
#include "KernelBinding.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kovix::models {

namespace {
constexpr std::uint32_t bandSlots = 16;

// The engine takes section counts as int32 and clamps them to 1..4; saturate rather than wrap.
std::int32_t engineSections(std::int64_t sections) noexcept {
    using Limits = std::numeric_limits<std::int32_t>;
    // E.g. 5,000,000,000 sections become 2,147,483,647, which the engine then clamps to 4; a plain
    // cast would wrap to an unrelated value.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sections, Limits::min(), Limits::max()));
}
} // namespace

void applyEQ(std::span<const EQBand> bands, KMKernel* kernel) noexcept {
    KMAutomationSet(kernel, KMAddressBandCount, static_cast<float>(bands.size()));
    const EQBand filler = EQBand::slotFiller();
    for (std::uint32_t slot = 0; slot < bandSlots; ++slot) {
        // Slots 0 to size-1 take the points in list order, so a point's position in the list is
        // its engine slot.
        if (slot < bands.size()) {
            const EQBand& p = bands[slot];
            KMSetEQBand(kernel, slot, p.enabled, static_cast<float>(p.frequency),
                        static_cast<float>(p.gain), static_cast<float>(p.q));
            KMSetEQShape(kernel, slot, code(p.kind), engineSections(p.sections));
            // The engine's dynamic bell works only on an enabled bell.
            const bool dynamic = p.dynamic && p.enabled && p.kind == FilterKind::bell;
            KMSetDynamicEQ(kernel, slot, dynamic, static_cast<float>(p.threshold),
                           static_cast<float>(p.maxReduction));
        } else {
            // The filler resets the band, its dynamic settings and its shape, so an unused slot
            // carries no leftover settings.
            KMSetEQBand(kernel, slot, filler.enabled, static_cast<float>(filler.frequency),
                        static_cast<float>(filler.gain), static_cast<float>(filler.q));
            KMSetDynamicEQ(kernel, slot, filler.dynamic, static_cast<float>(filler.threshold),
                           static_cast<float>(filler.maxReduction));
            KMSetEQShape(kernel, slot, code(filler.kind), engineSections(filler.sections));
        }
    }
}

void applySound(const SoundSettings& sound, KMKernel* kernel, bool mono) noexcept {
    KMSetMasterOptions(kernel, sound.truePeak, mono, static_cast<float>(sound.width));
}

void applyDynamics(const DynamicsSettings& dynamics, KMKernel* kernel) noexcept {
    KMAutomationSet(kernel, KMAddressAttack, static_cast<float>(dynamics.attack));
    KMAutomationSet(kernel, KMAddressRelease, static_cast<float>(dynamics.release));
}

std::array<float, 64> readSpectrum(const KMKernel* kernel) noexcept {
    std::array<float, 64> levels;
    levels.fill(-100);
    KMCopySpectrum(kernel, levels.data());
    return levels;
}

std::array<float, 16> readDynamicEQ(const KMKernel* kernel) noexcept {
    std::array<float, 16> reductions{};
    for (std::uint32_t band = 0; band < reductions.size(); ++band)
        reductions[band] = KMDynamicReduction(kernel, band);
    return reductions;
}

} // namespace kovix::models
