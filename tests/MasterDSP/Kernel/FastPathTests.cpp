// The fast forms the chain runs (2-lane biquads, interleaved band pairs, the inline logarithm)
// against their plain scalar forms.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "Biquad.h"
#include "Decibels.h"
#include "ParametricBand.h"
#include "StereoBiquad.h"
#include "TestSignals.h"

namespace kovix::dsp {
namespace {

// The 2-lane vector biquad must give what two scalar Biquads give, for every design the
// chain uses, including the state flush on a decaying tail.
TEST(StereoBiquad, MatchesScalarBiquadsForEveryBandShape) {
    const double rate = 48000.0;
    const auto left = test::noise(0.9, 4096, 11);
    const auto right = test::noise(0.5, 4096, 12);
    struct Case {
        FilterKind kind;
        int32_t sections;
        double frequency, gain, q;
    };
    const Case cases[] = {
        {FilterKind::bell, 1, 1000, 12, 0.7},  {FilterKind::bell, 1, 60, -18, 8},
        {FilterKind::notch, 1, 5000, 0, 4},    {FilterKind::highPass, 4, 30, 0, 1},
        {FilterKind::lowPass, 3, 18000, 0, 1}, {FilterKind::highPass, 1, 2000, 0, 1}};
    for (const Case& c : cases) {
        const BandDesign design = designBand(c.kind, c.sections, c.frequency, c.gain, c.q, rate);
        StereoBiquad vector[kMaxCutSections];
        Biquad scalarLeft[kMaxCutSections], scalarRight[kMaxCutSections];
        for (int32_t s = 0; s < design.count; ++s) {
            // Each section's coefficients go into the vector biquad directly and into both scalar
            // biquads through applyTo, so both sides start from the same design.
            vector[s].c = design.sections[s];
            design.sections[s].applyTo(scalarLeft[s]);
            design.sections[s].applyTo(scalarRight[s]);
        }
        double worst = 0.0;
        // The signal, then silence so the states decay through the flush threshold.
        for (size_t i = 0; i < 4096 + 200000; ++i) {
            // After the 4096 noise frames the input is zero for 200000 more, so the tail exercises
            // only the decaying states.
            const double l = i < 4096 ? left[i] : 0.0, r = i < 4096 ? right[i] : 0.0;
            StereoLanes y{l, r};
            double yl = l, yr = r;
            for (int32_t s = 0; s < design.count; ++s) {
                y = vector[s].process(y);
                yl = scalarLeft[s].process(yl);
                yr = scalarRight[s].process(yr);
            }
            // The worst absolute difference over both lanes and every frame is kept, so one bad
            // sample anywhere fails the case.
            worst = std::max({worst, std::fabs(y[0] - yl), std::fabs(y[1] - yr)});
        }
        EXPECT_LE(worst, 1e-9) << "kind " << int(c.kind);
        // After the long silence the states are compared exactly: the vector flush must zero the
        // left lane's s1 and the right lane's s2 on the same frames the scalar filters do.
        for (int32_t s = 0; s < design.count; ++s) {
            EXPECT_EQ(vector[s].s1[0], scalarLeft[s].s1);
            EXPECT_EQ(vector[s].s2[1], scalarRight[s].s2);
        }
    }
}

// Two bands processed in place one after the other give the reference; processPair on identically
// prepared copies must match it within 1e-9.
TEST(FastPath, InterleavedBandPairEqualsTwoBandsInSeries) {
    const double rate = 48000.0;
    const auto input = test::noise(0.8, 4096, 3);
    struct Shape {
        int32_t kind, sections;
        float frequency, gain, q, dynamic;
    };
    const Shape shapes[][2] = {
        {{0, 1, 200, 6, 1, 1}, {0, 1, 2000, -4, 3, 1}},
        {{1, 4, 80, 0, 1, 0}, {3, 1, 1000, 0, 5, 0}},
        {{2, 2, 9000, 0, 1, 0}, {0, 1, 300, 9, 0.5f, 1}},
    };
    for (const auto& pair : shapes) {
        // The serial and interleaved bands get the same kind, sections, gain, q, dynamic flag and
        // threshold, so any difference comes from the pair path.
        dsp::ParametricBand serial[2], interleaved[2];
        for (int b = 0; b < 2; ++b) {
            for (dsp::ParametricBand* band : {&serial[b], &interleaved[b]}) {
                band->prepare(rate, pair[b].frequency, true);
                band->targets.kind.store(pair[b].kind);
                band->targets.sections.store(pair[b].sections);
                band->targets.gain.store(pair[b].gain);
                band->targets.q.store(pair[b].q);
                band->targets.dynamic.store(pair[b].dynamic);
                band->targets.threshold.store(-30.0f);
            }
        }
        std::vector<double> serialLeft(input.begin(), input.end()), serialRight(serialLeft);
        std::vector<double> pairLeft(serialLeft), pairRight(serialLeft);
        for (size_t done = 0; done < input.size(); done += 64) {
            // Blocks starting on a multiple of 128 process one frame, the others 64: done = 0
            // gives 1, done = 64 gives 64. The other 63 frames of a one-frame block stay
            // unprocessed in both paths alike.
            const uint32_t n = done % 128 ? 64 : 1; // also a pair over a single frame
            for (int b = 0; b < 2; ++b) {
                // All four bands begin every block with the same value, so their glides advance in
                // step.
                serial[b].beginBlock(0.3);
                interleaved[b].beginBlock(0.3);
            }
            serial[0].process(&serialLeft[done], &serialRight[done], n, true, true);
            serial[1].process(&serialLeft[done], &serialRight[done], n, true, true);
            dsp::ParametricBand::processPair(interleaved[0], interleaved[1], &pairLeft[done],
                                             &pairRight[done], n, true);
        }
        for (size_t i = 0; i < input.size(); ++i) {
            ASSERT_NEAR(pairLeft[i], serialLeft[i], 1e-9) << i;
            ASSERT_NEAR(pairRight[i], serialRight[i], 1e-9) << i;
        }
        // The first band's reduction reading must match exactly, not just the audio.
        EXPECT_EQ(interleaved[0].reductionReading(), serial[0].reductionReading());
    }
}

TEST(FastPath, InlineLogarithmAgreesWithLibm) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> exponent(-300.0, 300.0);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        // Exponents in [-300, 300] give x from 1e-300 to 1e300, all normal positive doubles.
        const double x = std::pow(10.0, exponent(random));
        // The error is divided by max(1, |log2 x|), so it is absolute near x = 1 and relative for
        // large magnitudes.
        worst = std::max(worst, std::fabs(dsp::fastLog2(x) - std::log2(x)) /
                                    std::max(1.0, std::fabs(std::log2(x))));
    }
    EXPECT_LT(worst, 1e-15);
    // powerDb(1e-6) is 10 log10(1e-6) = -60; amplitudeDb(0.5) is 20 log10(0.5) = -6.0206.
    EXPECT_NEAR(dsp::powerDb(1e-6), -60.0, 1e-12);
    EXPECT_NEAR(dsp::amplitudeDb(0.5), -6.020599913279624, 1e-12);
    EXPECT_EQ(dsp::fastLog2(0.0), -INFINITY);
    EXPECT_NEAR(dsp::fastLog2(1024.0), 10.0, 1e-14);
    EXPECT_NEAR(dsp::fastLog2(5e-320), std::log2(5e-320), 1e-12); // subnormal: libm's answer
}

// Both lanes at once must give the scalar logarithm's bits, and decline (leaving the result
// alone) whenever a lane needs libm.
TEST(FastPath, TwoLaneLogarithmMatchesScalarBitForBit) {
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> exponent(-300.0, 300.0);
    for (int i = 0; i < 20000; ++i) {
        // Each lane gets its own random value, so the two lanes rarely share an exponent.
        const StereoLanes x{std::pow(10.0, exponent(random)), std::pow(10.0, exponent(random))};
        StereoLanes y{};
        // Positive normal finite inputs in both lanes must always take the fast path.
        ASSERT_TRUE(fastLog2Lanes(x, y));
        for (int lane = 0; lane < 2; ++lane)
            ASSERT_EQ(std::bit_cast<uint64_t>(y[lane]), std::bit_cast<uint64_t>(fastLog2(x[lane])))
                << x[lane];
    }
    // Zero, negative zero, a subnormal, a negative number, infinity and NaN each send a lane to
    // libm.
    const double needLibm[] = {0.0, -0.0, 5e-320, -1.0, INFINITY, NAN};
    for (const double special : needLibm) {
        // The special value is tried in each lane in turn, so either lane alone can make the call
        // decline.
        for (const StereoLanes x : {StereoLanes{special, 1.5}, StereoLanes{2.5, special}}) {
            // 7.0 is a marker: any write into y on a declined call would change it.
            StereoLanes y{7.0, 7.0};
            EXPECT_FALSE(fastLog2Lanes(x, y)) << special;
            EXPECT_EQ(y[0], 7.0);
            EXPECT_EQ(y[1], 7.0);
        }
    }
}

} // namespace
} // namespace kovix::dsp
