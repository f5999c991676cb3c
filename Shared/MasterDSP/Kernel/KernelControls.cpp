// The control side of a kernel: parameter setters, requests and meter getters. Every member
// here may run on any thread while the chain runs; each touches single-word atomics only.

#include <algorithm>
#include <cmath>

#include "Kernel.h"

namespace kovix::dsp {

namespace {

// Per-index limits for setChainValue, in chain index order; for example 30 at index 0 is stored as
// 24, and index 4 never drops below 1.
constexpr float kChainLower[KMChainValueCount] = {-24, -9, -9, -48, 1, -24, -12, 0, 0};
constexpr float kChainUpper[KMChainValueCount] = {24, 9, 9, 0, 6, 24, 0, 100, 1};

// Booleans cross threads as floats: 1 for on, 0 for off.
float flag(bool on) noexcept {
    return on ? 1.0f : 0.0f;
}

} // namespace

// Any other channel count leaves the current one in place.
void Kernel::setChannels(int32_t channels) noexcept {
    if (channels == 1 || channels == 2) channels_.store(channels, std::memory_order_relaxed);
}

// Non-finite values are rejected before clamping, since std::clamp would pass NaN on to the audio
// thread.
void Kernel::setChainValue(uint32_t index, float value) noexcept {
    if (index >= KMChainValueCount || !std::isfinite(value)) return;
    chainTargets_[index].store(std::clamp(value, kChainLower[index], kChainUpper[index]),
                               std::memory_order_relaxed);
}

float Kernel::chainValue(uint32_t index) const noexcept {
    return index < KMChainValueCount ? chainTargets_[index].load(std::memory_order_relaxed) : 0.0f;
}

void Kernel::setAuditionMatch(bool on) noexcept {
    auditionMatch_.store(on, std::memory_order_relaxed);
}

// Both flags are always stored; a non-finite width alone is skipped, leaving the previous width.
void Kernel::setMasterOptions(bool truePeak, bool mono, float widthPercent) noexcept {
    truePeakLimiting_.store(flag(truePeak), std::memory_order_release);
    if (std::isfinite(widthPercent))
        widthPercent_.store(std::clamp(widthPercent, 0.0f, 200.0f), std::memory_order_release);
    mono_.store(flag(mono), std::memory_order_release);
}

// Both numbers must be finite or nothing is stored. The flag is stored last with release order, so
// a thread that sees the new flag through an acquire load also sees the new threshold and
// reduction.
void Kernel::setDynamicEQ(uint32_t band, bool dynamic, float thresholdDb,
                          float maxReductionDb) noexcept {
    if (band >= kBands || !std::isfinite(thresholdDb) || !std::isfinite(maxReductionDb)) return;
    auto& targets = bands_[band].targets;
    targets.threshold.store(std::clamp(thresholdDb, -60.0f, 0.0f), std::memory_order_release);
    targets.maxReduction.store(std::clamp(maxReductionDb, 0.0f, 18.0f), std::memory_order_release);
    targets.dynamic.store(flag(dynamic), std::memory_order_release);
}

void Kernel::setEQShape(uint32_t band, int32_t kind, int32_t sections) noexcept {
    if (band >= kBands) return;
    bands_[band].targets.kind.store(std::clamp(kind, 0, 3), std::memory_order_release);
    bands_[band].targets.sections.store(std::clamp(sections, 1, 4), std::memory_order_release);
}

void Kernel::setEQBand(uint32_t band, bool enabled, float frequencyHz, float gainDb,
                       float q) noexcept {
    if (band >= kBands || !std::isfinite(frequencyHz) || !std::isfinite(gainDb) ||
        !std::isfinite(q))
        return;
    // Enabling only ever raises the active count, to band + 1: with a count of 6, enabling band 9
    // makes it 10. Disabling leaves the count as it is.
    if (enabled && activeBandCount_.load(std::memory_order_acquire) < float(band + 1))
        activeBandCount_.store(float(band + 1), std::memory_order_release);
    auto& targets = bands_[band].targets;
    targets.frequency.store(std::clamp(frequencyHz, 20.0f, 20000.0f), std::memory_order_relaxed);
    targets.gain.store(std::clamp(gainDb, -18.0f, 18.0f), std::memory_order_relaxed);
    targets.q.store(std::clamp(q, 0.2f, 12.0f), std::memory_order_relaxed);
    targets.enabled.store(flag(enabled), std::memory_order_relaxed);
}

// Ramps stop at once on the calling thread; the signal state is cleared only when the next block
// reads the flag.
void Kernel::requestReset() noexcept {
    automation_.cancelAll();
    resetRequest_.store(true, std::memory_order_release);
}

void Kernel::requestSnap() noexcept {
    snapRequest_.store(true, std::memory_order_release);
}

void Kernel::requestMeterReset() noexcept {
    meterResetRequest_.store(true, std::memory_order_release);
}

// The published results are zeroed before the start command is stored, so the previous run's
// values are gone before the command arrives.
void Kernel::startAnalysis() noexcept {
    for (auto& field : liveAnalysis_) field.store(0.0, std::memory_order_release);
    analysisCommand_.store(1, std::memory_order_release);
}

void Kernel::stopAnalysis() noexcept {
    analysisCommand_.store(2, std::memory_order_release);
}

// A pending meter reset (or full reset) already shows as cleared meters.
float Kernel::truePeakDb() const noexcept {
    if (meterResetRequest_.load(std::memory_order_acquire) ||
        resetRequest_.load(std::memory_order_acquire))
        return -180.0f;
    return truePeakMeter_.load(std::memory_order_relaxed);
}

// Correlation, reduction and output peak are masked only by a pending meter reset, not by a
// pending full reset; cleared correlation reads 1 and cleared reduction 0.
float Kernel::correlation() const noexcept {
    if (meterResetRequest_.load(std::memory_order_acquire)) return 1.0f;
    return correlation_.load(std::memory_order_relaxed);
}

float Kernel::outputRmsDb() const noexcept {
    if (meterResetRequest_.load(std::memory_order_acquire) ||
        resetRequest_.load(std::memory_order_acquire))
        return -180.0f;
    return outputRms_.load(std::memory_order_relaxed);
}

float Kernel::outputLufs() const noexcept {
    if (meterResetRequest_.load(std::memory_order_acquire) ||
        resetRequest_.load(std::memory_order_acquire))
        return -180.0f;
    return outputLufs_.load(std::memory_order_relaxed);
}

float Kernel::reductionDb() const noexcept {
    if (meterResetRequest_.load(std::memory_order_acquire)) return 0.0f;
    return reductionMeter_.load(std::memory_order_relaxed);
}

float Kernel::outputPeakDb() const noexcept {
    if (meterResetRequest_.load(std::memory_order_acquire)) return -180.0f;
    return outputPeak_.load(std::memory_order_relaxed);
}

float Kernel::dynamicReductionDb(uint32_t band) const noexcept {
    // A pending full reset shows every band's reduction as 0.
    if (band >= kBands || resetRequest_.load(std::memory_order_acquire)) return 0.0f;
    return bands_[band].reductionReading();
}

// The destination must hold Spectrum::kBands floats; during a pending reset it gets the floor
// level instead of the captured levels.
void Kernel::copySpectrum(float* destination64) const noexcept {
    if (resetRequest_.load(std::memory_order_acquire)) {
        std::fill_n(destination64, Spectrum::kBands, Spectrum::kFloorDb);
        return;
    }
    spectrum_.copyLevels(destination64);
}

KMAnalysis Kernel::analysis() const noexcept {
    KMAnalysis record{};
    // The pointer table follows the layout of liveAnalysis_: rms, peak, low, high, crest, seconds,
    // lufs.
    double* fields[7] = {&record.rms,   &record.peak,    &record.low, &record.high,
                         &record.crest, &record.seconds, &record.lufs};
    for (int i = 0; i < 7; ++i) *fields[i] = liveAnalysis_[i].load(std::memory_order_acquire);
    // The live record never carries a true peak, it reads -180; the channel count is the current
    // setting, not one captured with the analysis.
    record.truePeak = -180.0;
    record.channelCount = static_cast<uint32_t>(channels());
    return record;
}

} // namespace kovix::dsp
