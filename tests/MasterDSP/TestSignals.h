#pragma once

// Deterministic test signals shared by the engine's tests.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace kovix::test {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
    explicit Stereo(size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t frames() const { return left.size(); }
};

// A sine of the given peak amplitude; phase in radians.
inline std::vector<float> sine(double frequency, double amplitude, double sampleRate, size_t frames,
                               double phase = 0.0) {
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(
            amplitude *
            std::sin(2.0 * std::numbers::pi * frequency * double(i) / sampleRate + phase));
    return out;
}

// Uniform white noise in [-amplitude, amplitude], reproducible from the seed.
inline std::vector<float> noise(double amplitude, size_t frames, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> distribution(-amplitude, amplitude);
    std::vector<float> out(frames);
    for (auto& sample : out) sample = static_cast<float>(distribution(generator));
    return out;
}

inline double dbOf(double linear) {
    return 20.0 * std::log10(std::max(linear, 1e-9));
}

} // namespace kovix::test
