// Figures of a recorded sine tone, to judge real-time playback without a sample-exact
// reference (after a rate conversion): its frequency from the zero crossings, its level, and
// the signs of a dropout (a jump larger than the tone's own steps, a gap between crossings).
#pragma once

#include <cstddef>
#include <vector>

namespace kovix::test {

struct RecordedTone {
    std::size_t frames = 0;       // length of the sounding stretch that was measured
    double frequency = 0;         // Hz, from the first to the last upward zero crossing
    double levelDb = -1000;       // RMS over whole periods, dB of full scale
    double largestStep = 0;       // largest sample-to-sample difference
    double expectedStep = 0;      // the tone's own largest step: 2 peak sin(pi f / rate)
    double longestHalfPeriod = 0; // frames between two neighbouring zero crossings, at most
};

// Measures the stretch between the first and the last sample louder than -60 dBFS, less trim
// frames at each end (where the tone starts and stops).
RecordedTone measureTone(const std::vector<float>& samples, std::size_t count, double rate,
                         std::size_t trim);

} // namespace kovix::test
