// The automation address space of a kernel: what each of the 306 addresses stores, and the
// piecewise processing that lets ramps advance inside a block.

#include <algorithm>
#include <cmath>

#include "Kernel.h"

namespace kovix::dsp {

namespace {

// A decoded address: chain value, band field, option, or nothing.
struct Address {
    // Group none marks an address with no parameter: reads give 0 and writes are dropped.
    enum class Group { none, chain, band, option } group = Group::none;
    uint32_t index = 0; // chain index, band number or option address
    uint32_t field = 0; // band field

    // Decodes in range order: chain values from 0, then ten slots per band from KMAddressBandBase,
    // then option addresses from KMAddressWidth up to KMAddressCount; an option keeps its whole
    // address as index so the switches compare it with the KMAddress constants.
    static Address of(uint32_t address) noexcept {
        if (address < KMChainValueCount) return {Group::chain, address, 0};
        if (address >= KMAddressBandBase && address < KMAddressBandBase + 10 * Kernel::kBands) {
            const uint32_t offset = address - KMAddressBandBase;
            // A slot past KMBandMaxReduction has no parameter; for example offset 23 decodes to
            // band 2, field 3.
            if (offset % 10 <= KMBandMaxReduction) return {Group::band, offset / 10, offset % 10};
            return {};
        }
        if (address >= KMAddressWidth && address < KMAddressCount)
            return {Group::option, address, 0};
        return {};
    }
};

// Automation carries booleans as floats: 0.5 and above is on, anything lower is off.
float flag(float value) noexcept {
    return value >= 0.5f ? 1.0f : 0.0f;
}

// Rounded half away from zero, then limited (still in float, so huge values stay defined).
float roundedIn(float value, float lower, float upper) noexcept {
    // Clamping while still a float keeps the later cast to int in range for any finite input; for
    // example 2.5 becomes 3, and a sections value of 7 becomes 4.
    return std::clamp(std::round(value), lower, upper);
}

} // namespace

// Acquire loads pair with the release stores of storeAddress; automationRamp uses this as a ramp's
// starting value.
float Kernel::automationValue(uint32_t address) const noexcept {
    const Address decoded = Address::of(address);
    constexpr auto acquire = std::memory_order_acquire;
    switch (decoded.group) {
        case Address::Group::none:
            return 0.0f;
        case Address::Group::chain:
            return chainValue(decoded.index);
        case Address::Group::band: {
            const auto& targets = bands_[decoded.index].targets;
            switch (decoded.field) {
                case KMBandFrequency:
                    return targets.frequency.load(acquire);
                case KMBandGain:
                    return targets.gain.load(acquire);
                case KMBandQ:
                    return targets.q.load(acquire);
                case KMBandEnabled:
                    return targets.enabled.load(acquire);
                case KMBandKind:
                    return static_cast<float>(targets.kind.load(acquire));
                case KMBandSections:
                    return static_cast<float>(targets.sections.load(acquire));
                case KMBandDynamic:
                    return targets.dynamic.load(acquire);
                case KMBandThreshold:
                    return targets.threshold.load(acquire);
                // Decoding admits no field above KMBandMaxReduction, so the remaining field is the
                // maximum reduction.
                default:
                    return targets.maxReduction.load(acquire);
            }
        }
        case Address::Group::option:
            switch (decoded.index) {
                case KMAddressWidth:
                    return widthPercent_.load(acquire);
                case KMAddressTruePeak:
                    return truePeakLimiting_.load(acquire);
                case KMAddressBandCount:
                    return activeBandCount_.load(acquire);
                case KMAddressRole:
                    return role_.load(acquire);
                case KMAddressAttack:
                    return attackMs_.load(acquire);
                // Every option address not named above reads the release time.
                default:
                    return releaseMs_.load(acquire);
            }
    }
    // Reached only if the group holds a value outside the enum.
    return 0.0f;
}

// Applies the same ranges as the KernelControls setters. Only chain values get a finiteness check
// here, so callers must filter non-finite values, as std::clamp passes NaN through.
void Kernel::storeAddress(uint32_t address, float value) noexcept {
    const Address decoded = Address::of(address);
    constexpr auto release = std::memory_order_release;
    switch (decoded.group) {
        case Address::Group::none:
            return;
        case Address::Group::chain:
            setChainValue(decoded.index, value);
            return;
        case Address::Group::band: {
            auto& targets = bands_[decoded.index].targets;
            switch (decoded.field) {
                case KMBandFrequency:
                    targets.frequency.store(std::clamp(value, 20.0f, 20000.0f), release);
                    return;
                case KMBandGain:
                    targets.gain.store(std::clamp(value, -18.0f, 18.0f), release);
                    return;
                case KMBandQ:
                    targets.q.store(std::clamp(value, 0.2f, 12.0f), release);
                    return;
                case KMBandEnabled:
                    targets.enabled.store(flag(value), release);
                    return;
                case KMBandKind:
                    // Rounding rather than truncating means a ramp from 1 to 2 switches at 1.5.
                    targets.kind.store(static_cast<int32_t>(roundedIn(value, 0, 3)), release);
                    return;
                case KMBandSections:
                    targets.sections.store(static_cast<int32_t>(roundedIn(value, 1, 4)), release);
                    return;
                case KMBandDynamic:
                    targets.dynamic.store(flag(value), release);
                    return;
                case KMBandThreshold:
                    targets.threshold.store(std::clamp(value, -60.0f, 0.0f), release);
                    return;
                default:
                    targets.maxReduction.store(std::clamp(value, 0.0f, 18.0f), release);
                    return;
            }
        }
        case Address::Group::option:
            switch (decoded.index) {
                case KMAddressWidth:
                    widthPercent_.store(std::clamp(value, 0.0f, 200.0f), release);
                    return;
                case KMAddressTruePeak:
                    truePeakLimiting_.store(flag(value), release);
                    return;
                case KMAddressBandCount:
                    // The band count is stored as a float but always whole, between 1 and 16.
                    activeBandCount_.store(roundedIn(value, 1, 16), release);
                    return;
                case KMAddressRole:
                    role_.store(flag(value), release);
                    return;
                case KMAddressAttack:
                    attackMs_.store(std::clamp(value, 0.1f, 200.0f), release);
                    return;
                default:
                    releaseMs_.store(std::clamp(value, 10.0f, 2000.0f), release);
                    return;
            }
    }
}

// An address in range that decodes to nothing is still counted; only the store is skipped.
void Kernel::automationSet(uint32_t address, float value) noexcept {
    if (address >= KMAddressCount || !std::isfinite(value)) return;
    automation_.countWrite(address);
    storeAddress(address, value);
}

// Zero frames becomes an immediate write. Otherwise the ramp starts from the value stored now,
// already clamped; the target is not clamped here, but each step passes through automationSet.
void Kernel::automationRamp(uint32_t address, float target, uint32_t frames) noexcept {
    if (address >= KMAddressCount || !std::isfinite(target)) return;
    if (frames == 0) {
        automationSet(address, target);
        return;
    }
    automation_.startRamp(address, automationValue(address), target, frames);
}

// Each piece runs with the values set before it; then the ramps step by the piece length and write
// through automationSet, so every step is counted and clamped and takes effect from the next
// piece.
void Kernel::processAutomated(float* left, float* right, uint32_t n) noexcept {
    for (uint32_t done = 0; done < n;) {
        const uint32_t piece = automation_.nextPiece(n - done);
        process(left + done, right + done, piece);
        automation_.advance(piece, [this](uint32_t address, float value) noexcept {
            automationSet(address, value);
        });
        done += piece;
    }
}

} // namespace kovix::dsp
