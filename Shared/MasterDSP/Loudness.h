#pragma once

#include <cstdint>
#include <memory>

#include "Biquad.h"

namespace kovix::dsp {

// K-weighted, gated integrated loudness (ITU-R BS.1770) of a stereo stream. 400 ms blocks with
// 75 % overlap are kept as a 0.01 LU histogram from -70 LUFS upward, so memory stays fixed for
// signals of any length and the relative gate is applied at the resolution of one bin.
class Loudness {
public:
    static constexpr int kBins = 14000;

    // Builds the K-weighting filters for the rate and allocates the block energy ring
    // (throws std::bad_alloc when memory is short).
    explicit Loudness(double sampleRate);

    // Feeds one frame; a mono caller passes 0 for the right channel.
    void process(double left, double right) noexcept;

    // Gated integrated loudness in LUFS, -180 when no block passed the gates. Recomputed only
    // when a block was binned since the last call.
    double integrated() noexcept;

    // Back to the state of a new meter: ring, sums, filter states and histogram cleared.
    void clear() noexcept;

    uint32_t blockLength() const noexcept { return blockLength_; }
    uint32_t hopLength() const noexcept { return hopLength_; }

    // K-weighting stages for this rate (shelf, then high pass), exposed for tests.
    const Biquad& shelf() const noexcept { return shelfLeft_; }
    const Biquad& highPass() const noexcept { return highPassLeft_; }

private:
    double sampleRate_;
    uint32_t blockLength_;
    uint32_t hopLength_;
    uint64_t frameCount_ = 0;
    double runningSum_ = 0.0;
    std::unique_ptr<double[]> energyRing_;
    double histogramSums_[kBins];
    uint64_t histogramCounts_[kBins];
    Biquad shelfLeft_, shelfRight_, highPassLeft_, highPassRight_;
    bool dirty_ = true;
    double integrated_ = -180.0;
};

} // namespace kovix::dsp
