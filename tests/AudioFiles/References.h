// Independent measurements of a file: ffmpeg decodes it, libebur128 measures loudness and true
// peak (through the engine tests' reference), sox stats the sample peak and RMS.
#pragma once

#include "FixtureFolder.h"

#include "Ebur128Reference.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kovix::test {

// Interleaved samples of one or two channels through libebur128.
inline Ebur128Reading ebur128Of(const std::vector<float>& interleaved, unsigned channels,
                                double rate) {
    std::vector<float> left, right;
    for (std::size_t i = 0; i < interleaved.size(); i += channels) {
        left.push_back(interleaved[i]);
        if (channels == 2) right.push_back(interleaved[i + 1]);
    }
    return ebur128Measure(left, channels == 2 ? &right : nullptr, rate);
}

// The file as ffmpeg decodes it.
inline Ebur128Reading ebur128Of(const std::filesystem::path& file, unsigned channels, double rate) {
    const auto samples = ffmpegSamples(file);
    std::vector<float> frames(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) frames[i] = float(samples[i] * 0x1p-31);
    return ebur128Of(frames, channels, rate);
}

struct SoxStats {
    double peakDb;
    double rmsDb;
};

// The "Overall" column of `sox stats`, which covers all channels together.
inline SoxStats soxStatsOf(const std::filesystem::path& file) {
    FILE* pipe = popen(("sox " + quoted(file) + " -n stats 2>&1").c_str(), "r");
    SoxStats stats{NAN, NAN};
    if (pipe == nullptr) return stats;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text(line);
        const auto value = [&] { return std::stod(text.substr(text.find("dB") + 2)); };
        if (text.rfind("Pk lev dB", 0) == 0) stats.peakDb = value();
        if (text.rfind("RMS lev dB", 0) == 0) stats.rmsDb = value();
    }
    pclose(pipe);
    return stats;
}

// Sample peak and RMS over all channels, in dB.
inline SoxStats levelsOf(const std::vector<float>& samples) {
    double peak = 0, sum = 0;
    for (const float s : samples) {
        const double x = s;
        peak = std::max(peak, std::fabs(x));
        sum += x * x;
    }
    return {20 * std::log10(peak), 10 * std::log10(sum / double(samples.size()))};
}

// A music-like stereo fixture: pink noise pulsing at 4 Hz over a pulsing 55 Hz bass.
inline std::string musicLike(double seconds, int rate, const std::filesystem::path& file) {
    const std::string length = std::to_string(seconds);
    const std::string r = std::to_string(rate);
    return "sox -R -m \"|sox -R -r " + r + " -n -c 2 -b 24 -p synth " + length +
           " pinknoise tremolo 4 80 gain -8\" \"|sox -R -r " + r + " -n -c 2 -b 24 -p synth " +
           length + " sine 55 tremolo 2 100 gain -6\" -b 24 " + quoted(file);
}

} // namespace kovix::test
