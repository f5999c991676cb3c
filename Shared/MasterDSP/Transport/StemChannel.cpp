/*
 * Holds one stem's settings and gains. Control threads store level, pan, mute and solo as separate
 * atomics. Each block, the render thread turns them into target gains, runs the stem through its
 * own kernel and adds it, gliding, into the mix. The fields are stored one by one, so a render may
 * combine new and old values.
 */
#include "StemChannel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "KernelRestart.h"

namespace kovix::dsp {

namespace {
constexpr double settledGap = 1e-9; // -180 dB
}

StemChannel::StemChannel(uint64_t frames, double sampleRate)
    : kernel_(sampleRate), source_(frames) {
    kernel_.configureAsStem();
}

void StemChannel::setChannel(float levelDb, float pan, bool mute, bool solo,
                             bool immediate) noexcept {
    if (!std::isfinite(levelDb) || !std::isfinite(pan)) return;
    levelDb_.store(std::clamp(levelDb, -60.0f, 12.0f), std::memory_order_release);
    pan_.store(std::clamp(pan, -1.0f, 1.0f), std::memory_order_release);
    mute_.store(mute ? 1.0f : 0.0f, std::memory_order_release);
    solo_.store(solo ? 1.0f : 0.0f, std::memory_order_release);
    // This is stored last, with release, so the exchange in takeImmediateChange also sees the
    // values stored above.
    if (immediate) immediateChange_.store(true, std::memory_order_release);
}

// Mute wins over solo. The centre leaves both sides at unity; turning toward one side only
// attenuates the other.
StemChannel::Gains StemChannel::targetGains(bool anySoloed) const noexcept {
    const bool silent = mute_.load(std::memory_order_acquire) > 0.5f || (anySoloed && !soloed());
    const double gain =
        silent ? 0.0 : std::pow(10.0, double(levelDb_.load(std::memory_order_acquire)) / 20.0);
    const double pan = pan_.load(std::memory_order_acquire);
    const double quarter = std::numbers::pi / 2.0;
    // At pan 0.5, left = gain·cos(π/4) ≈ 0.707 (-3 dB) and right = gain. At pan 1 the left factor
    // is cos(π/2), about 6e-17 rather than exactly 0.
    return {gain * (pan > 0.0 ? std::cos(pan * quarter) : 1.0),
            gain * (pan < 0.0 ? std::cos(-pan * quarter) : 1.0)};
}

void StemChannel::takeImmediateChange(bool anySoloed) noexcept {
    // The plain load keeps the usual case, with no pending request, free of a read-modify-write.
    if (!immediateChange_.load(std::memory_order_relaxed)) return;
    if (!immediateChange_.exchange(false, std::memory_order_acq_rel)) return;
    const Gains target = targetGains(anySoloed);
    leftGain_ = target.left;
    rightGain_ = target.right;
}

void StemChannel::mixInto(uint64_t cursor, uint32_t frames, float* scratchLeft, float* scratchRight,
                          float* left, float* right, bool anySoloed, double glide) noexcept {
    // read zero-fills past the stem's end, so the kernel keeps emitting its look-ahead tail.
    source_.read(cursor, scratchLeft, scratchRight, frames);
    kernel_.process(scratchLeft, scratchRight, frames);

    const Gains target = targetGains(anySoloed);
    // This is a one-pole glide: at 48 kHz glide ≈ 0.99861, so each frame closes about 0.14% of the
    // remaining gap.
    const double step = 1.0 - glide;
    double leftGain = leftGain_;
    double rightGain = rightGain_;
    for (uint32_t j = 0; j < frames; ++j) {
        leftGain += step * (target.left - leftGain);
        rightGain += step * (target.right - rightGain);
        // The stem adds rather than stores, because the caller zeroes left and right before the
        // first stem.
        left[j] += float(leftGain * scratchLeft[j]);
        right[j] += float(rightGain * scratchRight[j]);
    }
    // The glide only approaches its target. Settle it there once the rest lies below -180 dB,
    // or a long mute would decay the gains into denormals, which are slow to multiply.
    leftGain_ = std::fabs(target.left - leftGain) < settledGap ? target.left : leftGain;
    rightGain_ = std::fabs(target.right - rightGain) < settledGap ? target.right : rightGain;
}

// Only the kernel is reset, because the read position is the mixer's cursor.
void StemChannel::restart() noexcept {
    restartKernel(kernel_, processedAtRestart_);
}

} // namespace kovix::dsp
