/*
 * Measures a recorded sine tone by first trimming near-silence (below 1e-3) and then `trim` frames
 * from each end. One pass over the remaining samples tracks the peak, the largest step, the widest
 * gap between neighbouring zero crossings, and the upward crossings placed between samples.
 * Frequency and RMS level over whole periods are then derived from those crossings.
 */
#include "RecordedTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovix::test {

RecordedTone measureTone(const std::vector<float>& samples, std::size_t count, double rate,
                         std::size_t trim) {
    RecordedTone tone;
    count = std::min(count, samples.size());
    std::size_t first = 0, last = count;
    while (first < count && std::fabs(samples[first]) < 1e-3f) ++first;
    while (last > first && std::fabs(samples[last - 1]) < 1e-3f) --last;
    // A stretch of at most 2*trim+2 frames returns the default figures, with frames still 0.
    if (last - first <= 2 * trim + 2) return tone;
    first += trim;
    last -= trim;
    tone.frames = last - first;

    double firstCrossing = -1, lastCrossing = -1, previousCrossing = -1;
    std::size_t crossings = 0, periodStart = 0, periodEnd = 0;
    float peak = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double a = samples[i - 1], b = samples[i];
        peak = std::max(peak, std::fabs(samples[i]));
        tone.largestStep = std::max(tone.largestStep, std::fabs(b - a));
        if ((a < 0) != (b < 0)) {
            // Places the crossing between samples; for example, a=-0.25 and b=0.75 at i=11 give
            // 10.25.
            const double at = double(i - 1) + a / (a - b); // linear interpolation
            if (previousCrossing >= 0)
                tone.longestHalfPeriod = std::max(tone.longestHalfPeriod, at - previousCrossing);
            previousCrossing = at;
            if (a < 0) { // upward
                if (firstCrossing < 0) {
                    firstCrossing = at;
                    periodStart = i;
                }
                lastCrossing = at;
                periodEnd = i;
                ++crossings;
            }
        }
    }
    // Fewer than two upward crossings span no whole period, so frequency and level keep their
    // defaults.
    if (crossings < 2) return tone;
    tone.frequency = double(crossings - 1) * rate / (lastCrossing - firstCrossing);
    double energy = 0;
    // This sums from the sample after the first upward crossing up to the sample after the last
    // one, so it covers whole periods.
    for (std::size_t i = periodStart; i < periodEnd; ++i) energy += double(samples[i]) * samples[i];
    tone.levelDb = 10 * std::log10(energy / double(periodEnd - periodStart));
    tone.expectedStep = 2 * peak * std::sin(std::numbers::pi * tone.frequency / rate);
    return tone;
}

} // namespace kovix::test
