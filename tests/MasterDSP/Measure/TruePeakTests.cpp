/*
 * Checks the true-peak detector against PlainTruePeak, a direct four-phase, 32-tap windowed-sinc
 * interpolator kept in this file. The tests compare its coefficients, its per-frame values and
 * held maximum, and block processing against single frames. They also check that flushing the
 * interpolator's pending future works on a copy and that clear resets everything. Through the
 * KMAnalyzer interface, faded test tones are measured against EBU tolerances, and band-limited
 * noise and tones against the libebur128 reference.
 */
#include "TruePeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "Biquad.h"
#include "Ebur128Reference.h"
#include "KMEngine.h"
#include "TestSignals.h"

namespace kovix::dsp {
namespace {

using test::dbOf;

// The detector written straight from its definition, with no attention to speed: the
// reference for the vectorised one.
class PlainTruePeak {
public:
    PlainTruePeak() {
        // Each phase p estimates the signal p/4 frame after the sample 15 frames back, so the
        // interpolator runs 15 frames late. For p = 0 every tap but k = 15 falls on a whole-number
        // t where the sinc is zero.
        for (int p = 0; p < 4; ++p) {
            double total = 0.0;
            for (int k = 0; k < 32; ++k) {
                const double t = p / 4.0 + k - 15.0;
                const double sinc = std::fabs(t) < 1e-12
                                        ? 1.0
                                        : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                // A Blackman window centred on t = 0, spanning |t| up to 16, tapers the sinc to
                // the 32 taps.
                const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * t / 16.0) +
                                 0.08 * std::cos(2.0 * std::numbers::pi * t / 16.0);
                h[p][k] = sinc * w;
                total += h[p][k];
            }
            // Each phase is scaled so its taps sum to one, which keeps a constant input at unity
            // gain in every phase.
            for (double& tap : h[p]) tap /= total;
        }
    }

    double process(double a, double b) {
        // The newest sample goes in at position, so tap k reads the sample k frames old; the +32
        // keeps the index non-negative.
        left[position] = a;
        right[position] = b;
        // The raw samples count too, besides the four interpolated points of both channels.
        double value = std::max(std::fabs(a), std::fabs(b));
        for (int p = 0; p < 4; ++p) {
            double yl = 0.0, yr = 0.0;
            for (int k = 0; k < 32; ++k) {
                yl += h[p][k] * left[(position - k + 32) % 32];
                yr += h[p][k] * right[(position - k + 32) % 32];
            }
            value = std::max({value, std::fabs(yl), std::fabs(yr)});
        }
        position = (position + 1) % 32;
        held = std::max(held, value);
        return value;
    }

    double h[4][32];
    double left[32] = {}, right[32] = {};
    int position = 0;
    double held = 0.0;
};

// |a - b| in dB, with both floored like every level of the engine.
double dbDifference(double a, double b) {
    // dbOf floors at 1e-9, so two near-silent values compare at -180 dB rather than as a huge
    // ratio.
    return std::fabs(dbOf(a) - dbOf(b));
}

TEST(TruePeak, CoefficientsAreTheNormalisedWindowedSinc) {
    const TruePeak detector;
    const PlainTruePeak plain;
    for (int p = 0; p < 4; ++p) {
        double total = 0.0;
        for (int k = 0; k < 32; ++k) {
            EXPECT_NEAR(detector.coefficient(p, k), plain.h[p][k], 1e-15) << p << ", " << k;
            total += detector.coefficient(p, k);
        }
        EXPECT_NEAR(total, 1.0, 1e-14);
    }
    EXPECT_NEAR(detector.coefficient(0, 15), 1.0, 1e-15); // phase 0 is the sample itself
}

TEST(TruePeak, MatchesThePlainFormWithin1e9Db) {
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    TruePeak frameWise, blockWise;
    PlainTruePeak plain;
    std::vector<double> left(3000), right(3000);
    for (size_t i = 0; i < left.size(); ++i) {
        // Noise, full-scale square bursts and near-silence, where relative errors would show.
        const double scale = (i / 500) % 3 == 0 ? 1.0 : (i / 500) % 3 == 1 ? 1e-6 : 0.9;
        left[i] = (i / 500) % 3 == 2 ? ((i / 3) % 2 ? scale : -scale) : scale * uniform(generator);
        right[i] = scale * uniform(generator);
    }
    double worst = 0.0;
    std::vector<double> frameValues(left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        const double expected = plain.process(left[i], right[i]);
        frameValues[i] = frameWise.process(left[i], right[i]);
        worst = std::max(worst, dbDifference(frameValues[i], expected));
    }
    EXPECT_LT(worst, 1e-9);
    EXPECT_LT(dbDifference(frameWise.heldMaximum(), plain.held), 1e-9);

    // Uneven blocks see exactly what single frames see, frame by frame as well.
    TruePeak framed;
    std::vector<double> blockValues(left.size());
    // Sizes run 1, 4, 13, 40, 24, 73, 26 and so on through the rule size * 3 % 97 + 1, clipped to
    // what is left, so blocks start at uneven offsets.
    for (size_t done = 0, size = 1; done < left.size(); done += size, size = size * 3 % 97 + 1) {
        size = std::min(size, left.size() - done);
        blockWise.process(left.data() + done, right.data() + done, uint32_t(size));
        framed.process(left.data() + done, right.data() + done, uint32_t(size),
                       blockValues.data() + done);
    }
    // Exact equality: splitting into blocks may not change a single value.
    EXPECT_EQ(blockValues, frameValues);
    EXPECT_EQ(framed.heldMaximum(), frameWise.heldMaximum());
    EXPECT_EQ(blockWise.heldMaximum(), frameWise.heldMaximum());
    EXPECT_EQ(blockWise.flushedMaximum(), frameWise.flushedMaximum());
}

TEST(TruePeak, FlushEvaluatesTheLastSamplesOnACopy) {
    // Two full-scale samples at the very end: the peak between them lies 15 frames in the
    // interpolator's future.
    TruePeak detector;
    PlainTruePeak plain;
    // The samples go in as x on the left and -x on the right, so both channels carry the same
    // magnitudes.
    const double signal[] = {0.0, 0.0, 0.0, 1.0, 1.0};
    for (const double x : signal) {
        detector.process(x, -x);
        plain.process(x, -x);
    }
    const double heldBefore = detector.heldMaximum();
    // Because of the 15-frame delay, no interpolated overshoot has been evaluated yet, so only the
    // raw 1.0 is held.
    EXPECT_EQ(heldBefore, 1.0);
    // Thirty-two zeros push every sample past all taps, so plain.held includes the overshoot
    // between the two ones.
    for (int i = 0; i < 32; ++i) plain.process(0.0, 0.0);
    EXPECT_GT(plain.held, 1.1);
    EXPECT_LT(dbDifference(detector.flushedMaximum(), plain.held), 1e-9);
    // Flushing must not change the held maximum, so the detector can keep processing afterwards.
    EXPECT_EQ(detector.heldMaximum(), heldBefore);
    EXPECT_LT(dbDifference(detector.flushedMaximum(), plain.held), 1e-9); // repeatable
}

TEST(TruePeak, UnityGainAtDcAndClearedByClear) {
    TruePeak detector;
    for (int i = 0; i < 100; ++i) detector.process(0.5, -0.25);
    EXPECT_NEAR(detector.process(0.5, -0.25), 0.5, 1e-12);
    // The jump from silence to 0.5 rings in the sinc interpolator, so some interpolated point
    // overshoots 0.5.
    EXPECT_GT(detector.heldMaximum(), 0.5); // the step at the start rings
    detector.clear();
    EXPECT_EQ(detector.heldMaximum(), 0.0);
    EXPECT_EQ(detector.flushedMaximum(), 0.0);
    // If the ring buffer kept the old 0.5 samples, zeros in would still ring to a non-zero value.
    EXPECT_EQ(detector.process(0.0, 0.0), 0.0); // the history is gone too
}

// A stereo sine with 10 ms raised-cosine ends: a tone that starts or stops with a jump rings
// in any interpolator (libebur128 reads such an fs/8 tone at 67.5 degrees 0.65 dB high).
std::vector<float> fadedSine(double rate, double amplitude, double periodFrames,
                             double phaseDegrees) {
    // The tone lasts one second at frequency rate / periodFrames, so periodFrames is the period in
    // frames, whole or not.
    auto tone = test::sine(rate / periodFrames, amplitude, rate, size_t(rate),
                           phaseDegrees * std::numbers::pi / 180.0);
    const auto fade = size_t(rate * 0.01);
    for (size_t i = 0; i < fade; ++i) {
        // The gain rises from 0 towards 1 over the fade and is applied mirrored at both ends.
        const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(fade));
        tone[i] = static_cast<float>(tone[i] * gain);
        tone[tone.size() - 1 - i] = static_cast<float>(tone[tone.size() - 1 - i] * gain);
    }
    return tone;
}

double analysedTruePeak(double rate, const std::vector<float>& left,
                        const std::vector<float>& right) {
    KMAnalyzer* analyzer = KMAnalyzerCreate(rate);
    KMAnalyzerProcess(analyzer, left.data(), right.data(), uint32_t(left.size()));
    // The result is read before the analyzer is destroyed; it is compared in dB against the
    // expected values.
    const double truePeak = KMAnalyzerResult(analyzer).truePeak;
    KMAnalyzerDestroy(analyzer);
    return truePeak;
}

// EBU Tech 3341, true-peak test signals 15-19; tolerance +0.2 / -0.4 dB.
TEST(TruePeak, EbuTech3341Cases15To19) {
    struct Case {
        int number;
        double amplitude, period, phase, expected;
    };
    // An amplitude of 0.5 is -6.02 dBFS and 1.4125 is about +3 dBFS, so the expected values are
    // the nominal levels.
    const Case cases[] = {
        {15, 0.5, 4.0, 0.0, -6.0},  {16, 0.5, 4.0, 45.0, -6.0},   {17, 0.5, 6.0, 60.0, -6.0},
        {18, 0.5, 8.0, 67.5, -6.0}, {19, 1.4125, 4.0, 45.0, 3.0},
    };
    for (const double rate : {44100.0, 48000.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "case " << c.number << " at " << rate << " Hz");
            const auto tone = fadedSine(rate, c.amplitude, c.period, c.phase);
            const double measured = analysedTruePeak(rate, tone, tone);
            // The tolerance is asymmetric: up to 0.2 dB over and 0.4 dB under.
            EXPECT_LE(measured, c.expected + 0.2);
            EXPECT_GE(measured, c.expected - 0.4);
        }
    }
}

// Second-order low pass (cookbook, Q 0.7071) over a float signal.
std::vector<float> lowPassed(std::vector<float> signal, double corner, double rate) {
    const double w = 2.0 * std::numbers::pi * corner / rate;
    // The coefficients are divided by a0 so that the leading feedback coefficient is one.
    const double alpha = std::sin(w) / (2.0 * 0.7071), c = std::cos(w), a0 = 1.0 + alpha;
    Biquad filter;
    filter.setCoefficients((1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0,
                           (1 - alpha) / a0);
    // The signal is taken by value and filtered in place, so the caller's vector stays unchanged.
    for (float& x : signal) x = static_cast<float>(filter.process(x));
    return signal;
}

TEST(TruePeak, AgreesWithLibebur128) {
    // Noise band-limited like music (libebur128's shorter interpolator reads full-band white
    // noise up to 0.8 dB lower, as it attenuates near Nyquist), and the faded test tones.
    for (const double rate : {44100.0, 48000.0}) {
        for (const double corner : {5000.0, 10000.0, 16000.0}) {
            for (const uint32_t seed : {1u, 2u}) {
                SCOPED_TRACE(testing::Message()
                             << rate << " Hz, corner " << corner << ", seed " << seed);
                const auto left = lowPassed(test::noise(1.2, size_t(rate), seed), corner, rate);
                // The right channel uses seed + 100 and half the amplitude, so the channels are
                // neither identical nor equally loud.
                const auto right =
                    lowPassed(test::noise(0.6, size_t(rate), seed + 100), corner, rate);
                EXPECT_NEAR(analysedTruePeak(rate, left, right),
                            test::ebur128Measure(left, &right, rate).truePeakDb, 0.25);
            }
        }
        // A period of 13.7 frames gives a tone whose peaks fall at ever-changing points between
        // samples.
        for (const double period : {4.0, 6.0, 8.0, 13.7}) {
            const auto tone = fadedSine(rate, 0.9, period, 67.5);
            // The quieter tone has a different period and phase, so its peaks never coincide with
            // the left tone's peaks.
            const auto quiet = fadedSine(rate, 0.2, period * 1.5, 10.0);
            SCOPED_TRACE(testing::Message() << rate << " Hz, tone period " << period);
            EXPECT_NEAR(analysedTruePeak(rate, tone, quiet),
                        test::ebur128Measure(tone, &quiet, rate).truePeakDb, 0.25);
        }
    }
}

} // namespace
} // namespace kovix::dsp
