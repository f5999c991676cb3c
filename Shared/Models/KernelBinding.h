// Pushes session values into any engine kernel and reads its live state back. The only place
// where session values meet the KM functions.
//
// These are control calls: they may run while the kernel processes on an audio thread, and
// rely on the engine's per-value parameter writes. Handles must be live kernels.
#pragma once

#include "DynamicsSettings.h"
#include "EQBand.h"
#include "SoundSettings.h"

#include "KMEngine.h"

#include <array>
#include <span>

namespace kovix::models {

// Writes the point count (unclamped; the engine keeps 1..16) and all 16 band slots: points
// beyond the sixteenth reach no slot, slots without a point get the slot filler.
void applyEQ(std::span<const EQBand> bands, KMKernel* kernel) noexcept;

// True-peak limiting, mono monitoring (not part of a session) and stereo width.
void applySound(const SoundSettings& sound, KMKernel* kernel, bool mono = false) noexcept;

// Compressor times, through the automation store, which clamps them.
void applyDynamics(const DynamicsSettings& dynamics, KMKernel* kernel) noexcept;

// The 64 spectrum band levels in dB (-100 where the engine writes nothing).
std::array<float, 64> readSpectrum(const KMKernel* kernel) noexcept;

// Current dynamic gain reduction of band slots 0-15, dB.
std::array<float, 16> readDynamicEQ(const KMKernel* kernel) noexcept;

} // namespace kovix::models
