#pragma once

// libebur128 as an independent reference: integrated loudness and 4x true peak of float
// buffers, measured exactly as its command-line users do.

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kovix::test {

struct Ebur128Reading {
    double lufs;
    double truePeakDb;
};

// Mono when right is null.
inline Ebur128Reading ebur128Measure(const std::vector<float>& left,
                                     const std::vector<float>* right, double sampleRate) {
    const unsigned channels = right ? 2 : 1;
    ebur128_state* state = ebur128_init(channels, static_cast<unsigned long>(sampleRate),
                                        EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved(left.size() * channels);
    for (size_t i = 0; i < left.size(); ++i) {
        interleaved[i * channels] = left[i];
        if (right) interleaved[i * channels + 1] = (*right)[i];
    }
    ebur128_add_frames_float(state, interleaved.data(), left.size());
    Ebur128Reading reading{};
    ebur128_loudness_global(state, &reading.lufs);
    double peak = 0.0;
    for (unsigned c = 0; c < channels; ++c) {
        double channelPeak = 0.0;
        ebur128_true_peak(state, c, &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    reading.truePeakDb = 20.0 * std::log10(std::max(peak, 1e-9));
    ebur128_destroy(&state);
    return reading;
}

} // namespace kovix::test
