#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "KernelTestSupport.h"
#include "ParametricBand.h"

namespace kovix::test {
namespace {

using dsp::designBand;
using dsp::FilterKind;

constexpr double kRate = 48000.0;

// RMS (dB) of the second half of a channel.
double settledRmsDb(const std::vector<float>& samples) {
    double sum = 0.0;
    const size_t from = samples.size() / 2;
    for (size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return 10.0 * std::log10(std::max(sum / double(samples.size() - from), 1e-18));
}

// A kernel whose dynamics stay out of the way of a moderate tone.
KernelPtr quietDynamics() {
    auto kernel = makeKernel(kRate);
    KMSet(kernel.get(), KMRatio, 1.0f);
    KMSet(kernel.get(), KMCeiling, 0.0f);
    KMSnapParameters(kernel.get());
    return kernel;
}

Stereo tone(double frequency, double rmsDb, size_t frames) {
    Stereo signal(frames);
    signal.left = sine(frequency, std::pow(10.0, rmsDb / 20.0) * std::sqrt(2.0), kRate, frames);
    signal.right = signal.left;
    return signal;
}

TEST(EqualizerDesign, MagnitudeResponsesHitTheirDefiningPoints) {
    // Bell: the gain at the centre, 0 dB far away.
    const auto bell = designBand(FilterKind::bell, 2, 1000, 7.5, 2, kRate);
    EXPECT_NEAR(bell.responseDb(1000, kRate), 7.5, 1e-9);
    EXPECT_NEAR(bell.responseDb(20, kRate), 0.0, 0.01);
    EXPECT_EQ(bell.count, 1);
    // Notch: a deep null at the centre, unity far away.
    const auto notch = designBand(FilterKind::notch, 2, 3000, 5, 4, kRate);
    EXPECT_LT(notch.responseDb(3000, kRate), -100.0);
    EXPECT_NEAR(notch.responseDb(100, kRate), 0.0, 0.01);
    // Butterworth of order 2N (bilinear, so on the warped axis w = tan(pi f / rate)):
    // |H|^2 = 1 / (1 + (w / wc)^(4N)) for the low pass, (wc / w) for the high pass; -3.01 dB at
    // the corner whatever the gain and q.
    const auto warped = [](double f) { return std::tan(std::numbers::pi * f / kRate); };
    for (int sections = 1; sections <= 4; ++sections) {
        const auto highPass = designBand(FilterKind::highPass, sections, 1000, 12, 9, kRate);
        const auto lowPass = designBand(FilterKind::lowPass, sections, 1000, -12, 0.3, kRate);
        EXPECT_EQ(highPass.count, sections);
        for (double f : {250.0, 500.0, 1000.0, 2000.0, 8000.0}) {
            const double ratio = warped(f) / warped(1000);
            const double lowDb = -10.0 * std::log10(1.0 + std::pow(ratio, 4.0 * sections));
            const double highDb = -10.0 * std::log10(1.0 + std::pow(1.0 / ratio, 4.0 * sections));
            EXPECT_NEAR(lowPass.responseDb(f, kRate), lowDb, 1e-6) << sections << " " << f;
            EXPECT_NEAR(highPass.responseDb(f, kRate), highDb, 1e-6) << sections << " " << f;
        }
    }
}

TEST(EqualizerDesign, FrequencyIsLimitedBelowNyquist) {
    const auto limited = designBand(FilterKind::bell, 1, 20000, 6, 1, 32000);
    const auto at = designBand(FilterKind::bell, 1, 0.49 * 32000, 6, 1, 32000);
    EXPECT_EQ(limited.sections[0].b0, at.sections[0].b0);
    EXPECT_EQ(limited.sections[0].a1, at.sections[0].a1);
    EXPECT_NEAR(limited.responseDb(15680, 32000), 6.0, 1e-9);
}

// -6 dB RMS at the band's own frequency, threshold -24, maximum 6: a 6 dB cut; -40 dB: none.
TEST(DynamicBell, SettlesAtTheReductionOfItsGainComputer) {
    struct Case {
        double rmsDb;
        float threshold, maxReduction;
        double expected;
    };
    const Case cases[] = {
        {-6, -24, 6, 6.0}, {-40, -24, 6, 0.0}, {-3, -30, 12, 12.0}, {-12, -30, 0, 0.0}};
    for (const Case& c : cases) {
        auto kernel = quietDynamics();
        KMSetEQBand(kernel.get(), 0, 1, 1000.0f, 0.0f, 1.0f);
        KMSetDynamicEQ(kernel.get(), 0, 1, c.threshold, c.maxReduction);
        Stereo signal = tone(1000, c.rmsDb, 48000);
        processInBlocks(kernel.get(), signal, 512);
        EXPECT_NEAR(KMDynamicReduction(kernel.get(), 0), c.expected, 0.02) << c.rmsDb;
        // The tone itself comes out cut by the reduction.
        EXPECT_NEAR(settledRmsDb(signal.left), c.rmsDb - c.expected, 0.05) << c.rmsDb;
    }
}

TEST(DynamicBell, DynamicFlagOnACutOrNotchReducesNothing) {
    for (int kind : {KMFilterHighPass, KMFilterLowPass, KMFilterNotch}) {
        auto kernel = quietDynamics();
        KMSetEQBand(kernel.get(), 0, 1, 1000.0f, 0.0f, 1.0f);
        KMSetDynamicEQ(kernel.get(), 0, 1, -60.0f, 18.0f);
        KMSetEQShape(kernel.get(), 0, kind, 1);
        Stereo signal = tone(1000, -6, 9600);
        processInBlocks(kernel.get(), signal, 512);
        EXPECT_EQ(KMDynamicReduction(kernel.get(), 0), 0.0f) << kind;
    }
    EXPECT_EQ(KMDynamicReduction(quietDynamics().get(), 16), 0.0f);
}

// A band beyond the active count stays silent until the count includes it; enabling it through
// KMSetEQBand raises the count.
TEST(EqualizerBand, ActiveBandCountGatesABand) {
    auto kernel = quietDynamics();
    KMSetEQShape(kernel.get(), 8, KMFilterNotch, 1);
    KMAutomationSet(kernel.get(), 100 + 80 + KMBandFrequency, 1000.0f);
    KMAutomationSet(kernel.get(), 100 + 80 + KMBandQ, 2.0f);
    KMAutomationSet(kernel.get(), 100 + 80 + KMBandEnabled, 1.0f);
    Stereo signal = tone(1000, -20, 24000);
    processInBlocks(kernel.get(), signal, 512);
    EXPECT_NEAR(settledRmsDb(signal.left), -20.0, 0.05) << "count 6: band 8 silent";

    KMAutomationSet(kernel.get(), KMAddressBandCount, 9.0f);
    signal = tone(1000, -20, 24000);
    processInBlocks(kernel.get(), signal, 512);
    EXPECT_LT(settledRmsDb(signal.left), -80.0) << "count 9: the notch works";

    auto other = quietDynamics();
    KMSetEQBand(other.get(), 9, 1, 1000.0f, 0.0f, 1.0f);
    EXPECT_EQ(KMAutomationGet(other.get(), KMAddressBandCount), 10.0f);
    KMSetEQBand(other.get(), 9, 0, 1000.0f, 0.0f, 1.0f);
    EXPECT_EQ(KMAutomationGet(other.get(), KMAddressBandCount), 10.0f);
}

// A shape change restarts the filtered path (states cleared, fade from 0); a new frequency,
// gain or q glides on the running states.
TEST(EqualizerBand, ShapeChangesRestartTheBandOtherChangesGlide) {
    struct Change {
        const char* name;
        bool restarts;
        void (*apply)(dsp::ParametricBand&);
    };
    const Change changes[] = {
        {"kind", true, [](dsp::ParametricBand& b) { b.targets.kind.store(KMFilterNotch); }},
        {"sections", true, [](dsp::ParametricBand& b) { b.targets.sections.store(3); }},
        {"frequency", false, [](dsp::ParametricBand& b) { b.targets.frequency.store(1100.0f); }},
        {"gain", false, [](dsp::ParametricBand& b) { b.targets.gain.store(6.0f); }},
        {"q", false, [](dsp::ParametricBand& b) { b.targets.q.store(3.0f); }},
    };
    const std::vector<float> input = sine(1000, 0.5, kRate, 4096);
    for (const Change& change : changes) {
        dsp::ParametricBand band;
        band.prepare(kRate, 1000.0f, true);
        band.targets.gain.store(12.0f);
        std::vector<double> left(input.begin(), input.end()), right = left;
        for (size_t done = 0; done < 2048; done += 64) {
            band.beginBlock(0.5);
            band.process(left.data() + done, right.data() + done, 64, true, true);
        }
        change.apply(band);
        band.beginBlock(0.5);
        band.process(left.data() + 2048, right.data() + 2048, 64, true, true);
        // Fade restarted from 0: the first frame is the input plus 1/720 of the filtered path.
        const double boost = std::fabs(left[2048] - input[2048]);
        EXPECT_EQ(boost < 0.01, change.restarts) << change.name << " " << boost;
    }
}

// Once faded out, an inactive band is skipped: output = input exactly and nothing moves.
TEST(EqualizerBand, InactiveBandIsSkippedOnceFadedOut) {
    dsp::ParametricBand band;
    band.prepare(kRate, 1000.0f, true);
    band.targets.gain.store(12.0f);
    const std::vector<float> input = sine(1000, 0.5, kRate, 48000);
    std::vector<double> left(input.begin(), input.end()), right = left;
    for (size_t done = 0; done < input.size(); done += 64) {
        band.beginBlock(0.5);
        band.process(left.data() + done, right.data() + done, 64, done < 4096, true);
    }
    EXPECT_GT(std::fabs(left[4000] - input[4000]), 0.1); // active: boosted
    for (size_t i = 24000; i < input.size(); ++i) ASSERT_EQ(left[i], double(input[i])) << i;
    // Active again: fades back in from 0.
    band.beginBlock(0.5);
    std::vector<double> again(input.begin(), input.begin() + 64), againRight = again;
    band.process(again.data(), againRight.data(), 64, true, true);
    EXPECT_NE(again[63], double(input[63]));
    EXPECT_LT(std::fabs(again[0] - input[0]), 0.01);
}

} // namespace
} // namespace kovix::test
