// Plays a source at one sample rate on an output that runs at another: pulls source frames
// through the source's render callback and converts them in real time (zita-resampler, a
// windowed-sinc filter with a fixed rational ratio, so the source frames consumed follow the
// ratio exactly and never drift).
//
// The filter (64 taps per side) is flat within 0.01 dB up to 20 kHz and keeps images and
// aliases of a full-scale tone below -110 dB; it delays the source by latencySourceFrames().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AudioOutput.h"

class Resampler;

namespace kovix::platform {

class RateConverter {
public:
    // Output frames one render() call may ask for at most.
    static constexpr uint32_t maxFrames = 1024;

    // Throws DomainError (noOutputAtRateError) for a pair of rates the filter cannot convert
    // (not whole numbers, or a ratio beyond 1/16 to 64 or too fine to be exact).
    RateConverter(double sourceRate, double outputRate);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Real-time: fills frames (at most maxFrames) output-rate frames of both channels from
    // source; allocates nothing and takes no lock. A non-zero status of the source is passed
    // on (the output then plays zeros); silence is the flag of the latest source cycle.
    int32_t render(const RenderCallback& source, float* const* channels, uint32_t frames,
                   bool& silence) noexcept;

    // How far the source's position runs ahead of what the output plays, in source frames.
    uint32_t latencySourceFrames() const noexcept;

private:
    std::unique_ptr<Resampler> resampler_;
    double sourcePerOutput_ = 1;
    bool sourceSilent_ = true;
    std::vector<float> sourceLeft_, sourceRight_;
    std::vector<float> interleavedSource_, interleavedOutput_;
};

} // namespace kovix::platform
