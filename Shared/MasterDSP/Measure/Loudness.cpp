#include "Loudness.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovix::dsp {

namespace {

// Stage 1 of the K-weighting (the head's acoustic effect): a high shelf of about +4 dB.
constexpr double kShelfFrequency = 1681.974450955533;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfHighGain = 1.5848647011308556;
constexpr double kShelfBandGain = 1.2587209302325617;
// Stage 2: the RLB high pass.
constexpr double kHighPassFrequency = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

constexpr double kGateLufs = -70.0;
constexpr double kLevelOffset = -0.691;
constexpr double kBinsPerLu = 100.0;

StereoBiquad kWeightingShelf(double sampleRate) {
    const double k = std::tan(std::numbers::pi * kShelfFrequency / sampleRate);
    const double a0 = 1.0 + k / kShelfQ + k * k;
    StereoBiquad shelf;
    shelf.c = {(kShelfHighGain + kShelfBandGain * k / kShelfQ + k * k) / a0,
               2.0 * (k * k - kShelfHighGain) / a0,
               (kShelfHighGain - kShelfBandGain * k / kShelfQ + k * k) / a0,
               2.0 * (k * k - 1.0) / a0, (1.0 - k / kShelfQ + k * k) / a0};
    return shelf;
}

StereoBiquad kWeightingHighPass(double sampleRate) {
    const double k = std::tan(std::numbers::pi * kHighPassFrequency / sampleRate);
    const double a0 = 1.0 + k / kHighPassQ + k * k;
    StereoBiquad highPass;
    highPass.c = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kHighPassQ + k * k) / a0};
    return highPass;
}

uint32_t roundedFrames(double frames) {
    return static_cast<uint32_t>(std::round(frames)); // halves away from zero
}

double lufsOf(double meanSquare) {
    return 10.0 * std::log10(meanSquare) + kLevelOffset;
}

} // namespace

Loudness::Loudness(double sampleRate)
    : blockLength_(roundedFrames(sampleRate * 0.4)),
      hopLength_(roundedFrames(sampleRate * 0.1)),
      energyRing_(std::make_unique<double[]>(blockLength_)),
      shelf_(kWeightingShelf(sampleRate)),
      highPass_(kWeightingHighPass(sampleRate)),
      framesToBlock_(blockLength_) {
    std::fill(std::begin(histogramSums_), std::end(histogramSums_), 0.0);
    std::fill(std::begin(histogramCounts_), std::end(histogramCounts_), uint64_t{0});
}

void Loudness::completeBlock() noexcept {
    const double mean = std::max(runningSum_ / blockLength_, 0.0);
    const double level = lufsOf(std::max(mean, 1e-30));
    // Absolute gate; written so that a NaN (from a non-finite input) is dropped as well rather
    // than turned into a bin index.
    if (!(level >= kGateLufs)) return;
    const auto bin = static_cast<int32_t>(
        std::clamp(std::floor((level - kGateLufs) * kBinsPerLu), 0.0, double(kBins - 1)));
    histogramSums_[bin] += mean;
    histogramCounts_[bin] += 1;
    lowestBin_ = std::min(lowestBin_, bin);
    highestBin_ = std::max(highestBin_, bin);
    dirty_ = true;
}

void Loudness::process(double left, double right) noexcept {
    process(&left, &right, 1);
}

void Loudness::process(const double* left, const double* right, uint32_t n) noexcept {
    // Runs of frames: the K-weighting of both channels as one 2-lane filter pair with its
    // states in locals (stores into the energy ring could otherwise alias them), then the
    // bookkeeping. Real-time path: fixed-size locals only.
    constexpr uint32_t kRun = 64;
    double energy[kRun];
    for (uint32_t done = 0; done < n; done += kRun) {
        const uint32_t count = std::min(kRun, n - done);
        StereoBiquad shelf = shelf_, highPass = highPass_;
        for (uint32_t i = 0; i < count; ++i) {
            const StereoLanes weighted =
                highPass.process(shelf.process(StereoLanes{left[done + i], right[done + i]}));
            energy[i] = weighted[0] * weighted[0] + weighted[1] * weighted[1];
        }
        shelf_ = shelf;
        highPass_ = highPass;
        addEnergies(energy, count);
    }
}

void Loudness::addEnergies(const double* energy, uint32_t n) noexcept {
    // The counters live in locals: the ring's stores could otherwise alias them and put a
    // store and a reload into every frame's sum.
    double* const ring = energyRing_.get();
    double sum = runningSum_;
    uint64_t frames = frameCount_;
    uint32_t slot = slot_, framesToBlock = framesToBlock_;
    for (uint32_t i = 0; i < n; ++i) {
        // Until the ring has gone round once its slots count as 0, so clear() need not touch it.
        const double leaving = frames < blockLength_ ? 0.0 : ring[slot];
        sum += energy[i] - leaving;
        ring[slot] = energy[i];
        if (++slot == blockLength_) slot = 0;
        ++frames;
        // Blocks end after blockLength frames and then every hop.
        if (--framesToBlock == 0) {
            framesToBlock = hopLength_;
            runningSum_ = sum;
            completeBlock();
        }
    }
    runningSum_ = sum;
    frameCount_ = frames;
    slot_ = slot;
    framesToBlock_ = framesToBlock;
}

double Loudness::integrated() noexcept {
    if (!dirty_) return integrated_;
    dirty_ = false;

    double sum = 0.0;
    uint64_t count = 0;
    for (int32_t bin = lowestBin_; bin <= highestBin_; ++bin) {
        sum += histogramSums_[bin];
        count += histogramCounts_[bin];
    }
    if (count == 0) return integrated_ = -180.0;

    const double relativeGate = lufsOf(sum / double(count)) - 10.0;
    const auto firstBin = static_cast<int32_t>(
        std::clamp(std::ceil((std::max(relativeGate, kGateLufs) - kGateLufs) * kBinsPerLu), 0.0,
                   double(kBins - 1)));
    sum = 0.0;
    count = 0;
    for (int32_t bin = std::max(firstBin, lowestBin_); bin <= highestBin_; ++bin) {
        sum += histogramSums_[bin];
        count += histogramCounts_[bin];
    }
    return integrated_ = count == 0 ? -180.0 : lufsOf(sum / double(count));
}

void Loudness::clear() noexcept {
    if (highestBin_ >= lowestBin_) {
        std::fill(histogramSums_ + lowestBin_, histogramSums_ + highestBin_ + 1, 0.0);
        std::fill(histogramCounts_ + lowestBin_, histogramCounts_ + highestBin_ + 1, uint64_t{0});
    }
    lowestBin_ = kBins;
    highestBin_ = -1;
    frameCount_ = 0;
    runningSum_ = 0.0;
    slot_ = 0;
    framesToBlock_ = blockLength_;
    shelf_.clearState();
    highPass_.clearState();
    dirty_ = true;
    integrated_ = -180.0;
}

} // namespace kovix::dsp
