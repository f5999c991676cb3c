#include <gtest/gtest.h>

#include "Biquad.h"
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
    struct Case { FilterKind kind; int32_t sections; double frequency, gain, q; };
    const Case cases[] = {{FilterKind::bell, 1, 1000, 12, 0.7},  {FilterKind::bell, 1, 60, -18, 8},
                          {FilterKind::notch, 1, 5000, 0, 4},    {FilterKind::highPass, 4, 30, 0, 1},
                          {FilterKind::lowPass, 3, 18000, 0, 1}, {FilterKind::highPass, 1, 2000, 0, 1}};
    for (const Case& c : cases) {
        const BandDesign design = designBand(c.kind, c.sections, c.frequency, c.gain, c.q, rate);
        StereoBiquad vector[kMaxCutSections];
        Biquad scalarLeft[kMaxCutSections], scalarRight[kMaxCutSections];
        for (int32_t s = 0; s < design.count; ++s) {
            vector[s].c = design.sections[s];
            design.sections[s].applyTo(scalarLeft[s]);
            design.sections[s].applyTo(scalarRight[s]);
        }
        double worst = 0.0;
        // The signal, then silence so the states decay through the flush threshold.
        for (size_t i = 0; i < 4096 + 200000; ++i) {
            const double l = i < 4096 ? left[i] : 0.0, r = i < 4096 ? right[i] : 0.0;
            StereoLanes y{l, r};
            double yl = l, yr = r;
            for (int32_t s = 0; s < design.count; ++s) {
                y = vector[s].process(y);
                yl = scalarLeft[s].process(yl);
                yr = scalarRight[s].process(yr);
            }
            worst = std::max({worst, std::fabs(y[0] - yl), std::fabs(y[1] - yr)});
        }
        EXPECT_LE(worst, 1e-9) << "kind " << int(c.kind);
        for (int32_t s = 0; s < design.count; ++s) {
            EXPECT_EQ(vector[s].s1[0], scalarLeft[s].s1);
            EXPECT_EQ(vector[s].s2[1], scalarRight[s].s2);
        }
    }
}

} // namespace
} // namespace kovix::dsp
