#pragma once

#include <cstdint>
#include <memory>

#include "StereoBiquad.h"

namespace kovix::dsp {

// K-weighted, gated integrated loudness (ITU-R BS.1770) of a stereo stream. 400 ms blocks with
// 75 % overlap are kept as a 0.01 LU histogram from -70 LUFS upward, so memory stays fixed for
// signals of any length and the relative gate is applied at the resolution of one bin.
class Loudness {
public:
    static constexpr int kBins = 14000;

    // Builds the K-weighting filters for the rate and allocates the block energy ring
    // (throws std::bad_alloc when memory is short). The rate must give a block of at least one
    // frame; the creators only accept 8000..384000 Hz.
    explicit Loudness(double sampleRate);

    // Feeds one frame; a mono caller passes 0 for the right channel.
    void process(double left, double right) noexcept;

    // Feeds n frames, exactly as n calls of process(left[i], right[i]).
    void process(const double* left, const double* right, uint32_t n) noexcept;

    // Gated integrated loudness in LUFS, -180 when no block passed the gates. Recomputed only
    // when a block was binned since the last call.
    double integrated() noexcept;

    // Back to the state of a new meter: ring, sums, filter states and histogram cleared.
    // Cheap enough for the audio thread: the ring is left as it is and only the histogram bins
    // in use are touched.
    void clear() noexcept;

    uint32_t blockLength() const noexcept { return blockLength_; }
    uint32_t hopLength() const noexcept { return hopLength_; }

    // K-weighting stages for this rate (shelf, then high pass), exposed for tests.
    const BiquadCoefficients& shelf() const noexcept { return shelf_.c; }
    const BiquadCoefficients& highPass() const noexcept { return highPass_.c; }

private:
    // Adds n frames' K-weighted energies to the ring, the running sum and, whenever a block
    // completes, the histogram.
    void addEnergies(const double* energy, uint32_t n) noexcept;
    void completeBlock() noexcept;

    uint32_t blockLength_;
    uint32_t hopLength_;
    uint64_t frameCount_ = 0;
    double runningSum_ = 0.0;
    std::unique_ptr<double[]> energyRing_;
    double histogramSums_[kBins];
    uint64_t histogramCounts_[kBins];
    StereoBiquad shelf_, highPass_; // left and right as the two lanes
    bool dirty_ = true;
    double integrated_ = -180.0;

    uint32_t slot_ = 0;         // frame count mod block length
    uint32_t framesToBlock_;    // frames until the next block is complete
    int32_t lowestBin_ = kBins; // range of histogram bins ever filled since the last clear
    int32_t highestBin_ = -1;
};

} // namespace kovix::dsp
