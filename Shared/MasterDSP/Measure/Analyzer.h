#pragma once

#include <cmath>
#include <cstdint>

#include "KMEngine.h"
#include "Loudness.h"
#include "TruePeak.h"

namespace kovix::dsp {

// The sample rates analysers and kernels are made for (their creators refuse others): far below
// them a loudness block would be empty.
inline bool isProcessingRate(double rate) noexcept {
    return std::isfinite(rate) && rate >= 8000.0 && rate <= 384000.0;
}

// Measures a whole signal into one KMAnalysis: RMS, sample peak, true peak, crest, the energy
// share below ~200 Hz and above ~4 kHz, duration and gated integrated loudness.
class Analyzer {
public:
    // Throws std::bad_alloc when the loudness ring cannot be allocated.
    explicit Analyzer(double sampleRate);

    // Feeds n frames; the same pointer for both channels means mono (decided on every call).
    // Non-finite samples count as 0.
    void process(const float* left, const float* right, uint32_t n) noexcept;

    // The measurement of every frame so far; the detector itself is left as it is.
    KMAnalysis result() noexcept;

    // Back to a new analyser: sums, peak, filter states, loudness and true peak cleared.
    void reset() noexcept;

private:
    double sampleRate_;
    double sumOfSquares_ = 0.0;
    double lowEnergy_ = 0.0;
    double highEnergy_ = 0.0;
    double peak_ = 0.0;
    double lowLeft_ = 0.0, lowRight_ = 0.0;
    double highLeft_ = 0.0, highRight_ = 0.0;
    uint64_t sampleCount_ = 0;
    Loudness loudness_;
    TruePeak truePeak_;
    int32_t channelCount_ = 2;
    double lowCoefficient_;
    double highCoefficient_;
};

} // namespace kovix::dsp
