// The chain's filter designs against sox's biquad effects of the same cookbook designs:
// impulse responses must agree to -120 dB relative to the impulse.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "ParametricBand.h"
#include "ShelvingEQ.h"
#include "SoxReference.h"
#include "StereoBiquad.h"

namespace kovix::test {
namespace {

using dsp::BandDesign;
using dsp::FilterKind;

constexpr size_t kLength = 8192;
constexpr double kImpulse = 0.25;
constexpr double kImpulseTolerance = kImpulse * 1e-6; // -120 dB of the impulse

std::vector<double> impulse() {
    std::vector<double> signal(kLength, 0.0);
    signal[0] = kImpulse;
    return signal;
}

double worstDifference(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return INFINITY;
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// Butterworth section Qs as sox gets them: 1 / (2 cos((2k + 1) pi / 4N)).
std::string cutEffects(const char* effect, double frequency, int sections) {
    std::string effects;
    for (int k = 0; k < sections; ++k) {
        const double q =
            1.0 / (2.0 * std::cos((2.0 * k + 1.0) * std::numbers::pi / (4.0 * sections)));
        effects += std::string(effect) + " " + exact(frequency) + " " + exact(q) + "q ";
    }
    return effects;
}

// The band exactly as the kernel runs it: targets, one block to settle the smoothing, then
// the sample loop in 64-frame chunks (bells redesign on each).
std::vector<double> throughBand(FilterKind kind, int sections, double frequency, double gain,
                                double q, double rate) {
    dsp::ParametricBand band;
    band.prepare(rate, float(frequency), true);
    band.targets.kind.store(int32_t(kind));
    band.targets.sections.store(sections);
    band.targets.gain.store(float(gain));
    band.targets.q.store(float(q));
    band.beginBlock(1.0); // shape change: states cleared, fade restarts at 0
    band.beginBlock(1.0);
    // Let the fade reach 1 on silence (no state moves on zeros).
    std::vector<double> silenceLeft(64, 0.0), silenceRight(64, 0.0);
    for (int i = 0; i < 20000; ++i)
        band.process(silenceLeft.data(), silenceRight.data(), 64, true, true);
    std::vector<double> left = impulse(), right = impulse();
    for (size_t done = 0; done < kLength; done += 64)
        band.process(left.data() + done, right.data() + done, 64, true, true);
    EXPECT_EQ(worstDifference(left, right), 0.0);
    return left;
}

struct BandCase {
    const char* name;
    FilterKind kind;
    int sections;
    double frequency, gain, q, rate;
    std::string soxEffects;
};

TEST(SoxReference, BandShapesMatchSoxBiquads) {
    const std::vector<BandCase> cases = {
        {"bell boost", FilterKind::bell, 1, 1000, 9, 0.7, 48000,
         "equalizer 1000 0.69999998807907104q 9"},
        {"bell cut narrow", FilterKind::bell, 1, 120, -15, 6, 44100, "equalizer 120 6q -15"},
        {"bell high", FilterKind::bell, 1, 15000, 4, 2, 96000, "equalizer 15000 2q 4"},
        {"notch", FilterKind::notch, 1, 3000, 0, 4, 48000, "bandreject 3000 4q"},
        {"high pass 12 dB", FilterKind::highPass, 1, 80, 0, 1, 48000,
         cutEffects("highpass", 80, 1)},
        {"high pass 48 dB", FilterKind::highPass, 4, 40, 0, 1, 44100,
         cutEffects("highpass", 40, 4)},
        {"low pass 24 dB", FilterKind::lowPass, 2, 9000, 0, 1, 48000,
         cutEffects("lowpass", 9000, 2)},
        {"low pass 36 dB", FilterKind::lowPass, 3, 16000, 0, 1, 96000,
         cutEffects("lowpass", 16000, 3)},
    };
    for (const BandCase& c : cases) {
        // The band stores q as a 32-bit float, so sox gets that float's exact value.
        std::string effects = c.soxEffects;
        const std::vector<double> reference = throughSox(impulse(), c.rate, effects);
        ASSERT_EQ(reference.size(), kLength) << c.name;
        const std::vector<double> ours =
            throughBand(c.kind, c.sections, c.frequency, c.gain, c.q, c.rate);
        EXPECT_LE(worstDifference(ours, reference), kImpulseTolerance) << c.name;
    }
}

TEST(SoxReference, ShelvesMatchSoxBassAndTreble) {
    struct Case {
        dsp::ShelfSide side;
        double gain, rate;
        std::string effects;
    };
    const Case cases[] = {{dsp::ShelfSide::low, 6, 48000, "bass 6 200 1s"},
                          {dsp::ShelfSide::low, -9, 44100, "bass -9 200 1s"},
                          {dsp::ShelfSide::high, 4.5, 48000, "treble 4.5 4000 1s"},
                          {dsp::ShelfSide::high, -7, 96000, "treble -7 4000 1s"}};
    for (const Case& c : cases) {
        const std::vector<double> reference = throughSox(impulse(), c.rate, c.effects);
        ASSERT_EQ(reference.size(), kLength) << c.effects;
        dsp::StereoBiquad shelf;
        shelf.c = dsp::designShelf(
            c.side, c.side == dsp::ShelfSide::low ? dsp::kLowShelfHz : dsp::kHighShelfHz, c.gain,
            c.rate);
        std::vector<double> ours(kLength);
        const std::vector<double> input = impulse();
        for (size_t i = 0; i < kLength; ++i)
            ours[i] = shelf.process(dsp::StereoLanes{input[i], input[i]})[0];
        EXPECT_LE(worstDifference(ours, reference), kImpulseTolerance) << c.effects;
    }
}

// The whole kernel with compressor and limiter out of the way is its filters in series,
// delayed by the look-ahead and stored as 32-bit floats.
TEST(SoxReference, KernelEqualisationMatchesASoxChain) {
    const double rate = 48000.0;
    auto kernel = makeKernel(rate);
    KMSet(kernel.get(), KMLowShelf, 3.0f);
    KMSet(kernel.get(), KMHighShelf, -2.0f);
    KMSet(kernel.get(), KMRatio, 1.0f);
    KMSet(kernel.get(), KMCeiling, 0.0f);
    KMSnapParameters(kernel.get());
    KMSetEQBand(kernel.get(), 0, 1, 100.0f, 4.0f, 1.0f);
    KMSetEQBand(kernel.get(), 1, 1, 1000.0f, -6.0f, 2.0f);
    KMSetEQBand(kernel.get(), 2, 1, 30.0f, 0.0f, 1.0f);
    KMSetEQShape(kernel.get(), 2, KMFilterHighPass, 2);
    KMSetEQBand(kernel.get(), 3, 1, 5000.0f, 0.0f, 3.0f);
    KMSetEQShape(kernel.get(), 3, KMFilterNotch, 1);
    KMSetEQBand(kernel.get(), 4, 0, 6000.0f, 0.0f, 1.0f);
    KMSetEQBand(kernel.get(), 5, 0, 12000.0f, 0.0f, 1.0f);
    // Two seconds of silence let every glide and fade settle; the reset then clears states.
    Stereo silence(96000);
    processInBlocks(kernel.get(), silence, 512);
    KMReset(kernel.get());

    Stereo signal(kLength);
    signal.left[0] = signal.right[0] = float(kImpulse);
    processInBlocks(kernel.get(), signal, 512);

    const uint32_t latency = KMLatency(kernel.get());
    const std::string effects =
        "bass 3 200 1s treble -2 4000 1s equalizer 100 1q 4 "
        "equalizer 1000 2q -6 " +
        cutEffects("highpass", 30, 2) + "bandreject 5000 3q";
    const std::vector<double> reference = throughSox(impulse(), rate, effects);
    ASSERT_EQ(reference.size(), kLength);
    double worst = 0.0;
    for (size_t i = 0; i + latency < kLength; ++i) {
        worst = std::max(worst, std::fabs(signal.left[i + latency] - reference[i]));
        EXPECT_EQ(signal.left[i + latency], signal.right[i + latency]);
    }
    EXPECT_LE(worst, kImpulseTolerance);
}

} // namespace
} // namespace kovix::test
