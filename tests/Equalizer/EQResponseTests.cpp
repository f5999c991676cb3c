// The plot's arithmetic: band responses against the Butterworth and cookbook values, against the
// engine's own output for an impulse, and the plot's axes.
#include "EQResponse.h"
#include "KMEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

using namespace kovix;
using models::EQBand;
using models::FilterKind;
using view::eq::response;

namespace {

EQBand bandOf(FilterKind kind, double frequency, double gain, double q, int sections) {
    EQBand band(frequency);
    band.kind = kind;
    band.gain = gain;
    band.q = q;
    band.sections = sections;
    return band;
}

} // namespace

TEST(EQResponse, CutsAreButterworthWithMinusThreeDecibelsAtTheCorner) {
    for (int sections = 1; sections <= 4; ++sections) {
        for (FilterKind kind : {FilterKind::highPass, FilterKind::lowPass}) {
            const EQBand cut = bandOf(kind, 1000, 9, 7, sections);
            EXPECT_NEAR(response(cut, 1000, 48000), -3.0103, 1e-3) << sections;
            EXPECT_EQ(view::eq::markerGain(cut), -3.0103);
        }
    }
    // 12 dB per octave and section: a 4th-order Butterworth high pass at 100 Hz.
    const EQBand highPass = bandOf(FilterKind::highPass, 100, 0, 1, 2);
    EXPECT_NEAR(response(highPass, 50, 48000), -24.1, 0.05);
    EXPECT_NEAR(response(highPass, 25, 48000), -48.2, 0.05);
    // A Butterworth magnitude: 10 log10(1 + (fc / f)^(4n)) in the analog prototype; close below
    // a tenth of the rate. The section qualities differ, the sum of the sections does not.
    const double analog = -10 * std::log10(1 + std::pow(100.0 / 50, 8));
    EXPECT_NEAR(response(highPass, 50, 48000), analog, 0.01);
}

TEST(EQResponse, BellsNotchesAndDisabledBands) {
    const EQBand bell = bandOf(FilterKind::bell, 1000, 6, 1, 2);
    EXPECT_NEAR(response(bell, 1000, 48000), 6.0, 1e-9);
    EXPECT_NEAR(view::eq::responseTable({bell, bell}, 48000).sum[0], 2 * response(bell, 20, 48000),
                1e-12);
    const auto& f = view::eq::curveFrequencies();
    EXPECT_DOUBLE_EQ(f.front(), 20);
    EXPECT_NEAR(f.back(), 20000, 1e-9);
    EXPECT_NEAR(f[128], 20 * std::sqrt(1000.0), 1e-9);

    // The notch's zero at its own frequency is floored at -200 dB, drawn on the bottom edge.
    const EQBand notch = bandOf(FilterKind::notch, 48000.0 / 8, 12, 4, 3);
    EXPECT_NEAR(response(notch, 6000, 48000), -200, 1e-6);
    EXPECT_EQ(view::eq::markerGain(notch), -18);
    EXPECT_NEAR(response(notch, 100, 48000), 0, 0.01);

    EQBand off = bell;
    off.enabled = false;
    EXPECT_EQ(response(off, 1000, 48000), 0);
    // A band above 0.49 x the rate is designed there: 20 kHz at 32 kHz sits at 15680 Hz.
    const EQBand high = bandOf(FilterKind::bell, 20000, 6, 1, 2);
    EXPECT_NEAR(response(high, 15680, 32000), 6.0, 1e-9);
    EXPECT_NEAR(view::eq::pointerFrequency(30000, 32000), 15680, 1e-9);
    EXPECT_EQ(view::eq::pointerFrequency(std::pow(10.0, std::log10(20000.0)), 96000), 20000);
    EXPECT_EQ(view::eq::pointerFrequency(5, 48000), 20);
}

// The engine, fed an impulse through one band with the rest of the chain neutral, has the
// response the plot draws: a DFT of its output at the plot's frequencies.
TEST(EQResponse, AgreesWithTheEnginesImpulseResponse) {
    struct Case {
        FilterKind kind;
        float frequency, gain, q;
        int sections;
    };
    const std::vector<Case> cases = {
        {FilterKind::bell, 1000, 6, 2, 2},     {FilterKind::bell, 100, -9, 0.5, 2},
        {FilterKind::bell, 20000, 12, 4, 2},   {FilterKind::notch, 3000, 0, 4, 2},
        {FilterKind::highPass, 100, 0, 1, 1},  {FilterKind::highPass, 100, 0, 1, 2},
        {FilterKind::highPass, 250, 0, 1, 3},  {FilterKind::highPass, 60, 0, 1, 4},
        {FilterKind::lowPass, 5000, 0, 1, 1},  {FilterKind::lowPass, 5000, 0, 1, 2},
        {FilterKind::lowPass, 12000, 0, 1, 3}, {FilterKind::lowPass, 2000, 0, 1, 4},
    };
    constexpr std::size_t kLength = 32768;
    constexpr float kImpulse = 0.25f;
    for (const double rate : {44100.0, 32000.0}) {
        for (const Case& c : cases) {
            std::unique_ptr<KMKernel, void (*)(KMKernel*)> kernel(KMCreate(rate), KMDestroy);
            KMSet(kernel.get(), KMRatio, 1.0f);
            KMSet(kernel.get(), KMCeiling, 0.0f);
            for (uint32_t b = 0; b < 16; ++b) KMSetEQBand(kernel.get(), b, 0, 1000, 0, 1);
            KMSetEQBand(kernel.get(), 0, 1, c.frequency, c.gain, c.q);
            KMSetEQShape(kernel.get(), 0, int32_t(c.kind), c.sections);
            KMSnapParameters(kernel.get());
            std::vector<float> left(kLength), right(kLength);
            KMProcess(kernel.get(), left.data(), right.data(), uint32_t(kLength));
            KMReset(kernel.get());
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            left[0] = right[0] = kImpulse;
            for (std::size_t done = 0; done < kLength; done += 512)
                KMProcess(kernel.get(), left.data() + done, right.data() + done, 512);
            const uint32_t latency = KMLatency(kernel.get());

            const EQBand band = bandOf(c.kind, c.frequency, c.gain, c.q, c.sections);
            double worst = 0;
            for (const double f : view::eq::curveFrequencies()) {
                const double expected = response(band, f, rate);
                if (expected < -60 || f > 0.499 * rate) continue;
                const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * f / rate);
                std::complex<double> phasor = 1, sum = 0;
                for (std::size_t n = latency; n < kLength; ++n) {
                    sum += double(left[n]) * phasor;
                    phasor *= step;
                }
                const double measured = 20 * std::log10(std::abs(sum) / kImpulse);
                worst = std::max(worst, std::abs(measured - expected));
            }
            EXPECT_LT(worst, 0.01) << "kind " << int(c.kind) << " at " << c.frequency << " Hz, "
                                   << c.sections << " sections, rate " << rate;
        }
    }
}

TEST(EQResponse, PlotGeometry) {
    const double width = 1040;
    const view::eq::PlotGeometry plot(width, 280);
    EXPECT_DOUBLE_EQ(plot.xPosition(20), 34);
    EXPECT_DOUBLE_EQ(plot.xPosition(20000), width - 18);
    EXPECT_DOUBLE_EQ(plot.xPosition(5), 34);
    EXPECT_DOUBLE_EQ(plot.xPosition(96000), width - 18);
    EXPECT_NEAR(plot.xPosition(2000), 34 + 2.0 / 3 * (width - 52), 1e-9);
    EXPECT_DOUBLE_EQ(plot.yPosition(18), 18);
    EXPECT_DOUBLE_EQ(plot.yPosition(0), 139);
    EXPECT_DOUBLE_EQ(plot.yPosition(-18), 260);
    EXPECT_DOUBLE_EQ(plot.yPosition(-200), 260);
    for (const double f : {20.0, 80.0, 1000.0, 15680.0, 20000.0})
        EXPECT_NEAR(plot.frequencyAt(plot.xPosition(f)), f, f * 1e-12);
    for (const double g : {-18.0, -3.0103, 0.0, 7.5, 18.0})
        EXPECT_NEAR(plot.gainAt(plot.yPosition(g)), g, 1e-12);
    EXPECT_TRUE(plot.contains(34, 18));
    EXPECT_FALSE(plot.contains(width - 18, 100));
    EXPECT_FALSE(plot.contains(100, 260));
    EXPECT_FALSE(plot.contains(33.9, 100));
    // Tiny views keep a rectangle of at least one point.
    const view::eq::PlotGeometry tiny(10, 10);
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
}
