// Guards the chain's output while its code is reorganised for speed: two fixed programmes
// (a master with automation, dynamic bells, true-peak limiting and audition; a stem kernel)
// are rendered and compared against values recorded from the straightforward per-sample
// implementation. Any change to the arithmetic shows up here.
//
// The expected values were produced by running this test with empty tables and copying the
// "actual" lines it prints (%.17g) into them. Besides, a hash over the exact bits of every output
// sample and meter (OutputHash.h) must match: the arithmetic is to stay bit-identical.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Kernel.h"
#include "OutputHash.h"
#include "TestSignals.h"

namespace kovix::test {
namespace {

using dsp::Kernel;

// Float output may differ from the recorded output by at most this much per sample.
constexpr double kTolerance = 1e-9;
constexpr int kProbes = 16; // recorded samples per channel

// Summary of one render: four sums over all frames, the three meters read once after the last
// block, and kProbes single samples per channel. Field order fixes the order of the expected brace
// lists below.
struct Fingerprint {
    double sumLeft, sumRight, energy, weighted;
    double reductionDb, truePeakDb, lufs; // meters after the last block
    double left[kProbes], right[kProbes];
};

// The meters come from the kernel's present state, so this must run after the last block. Float
// samples are summed in double, so the recorded totals depend only on the output.
Fingerprint fingerprintOf(const Stereo& out, const Kernel& kernel) {
    // Value-initialised, so the four sums start at zero.
    Fingerprint f{};
    f.reductionDb = kernel.reductionDb();
    f.truePeakDb = kernel.truePeakDb();
    f.lufs = kernel.outputLufs();
    for (size_t i = 0; i < out.frames(); ++i) {
        f.sumLeft += out.left[i];
        f.sumRight += out.right[i];
        f.energy += double(out.left[i]) * out.left[i] + double(out.right[i]) * out.right[i];
        // Position-weighted, so a shift in time changes it.
        f.weighted += double(i % 1000) * 1e-3 * (out.left[i] - out.right[i]);
    }
    for (int p = 0; p < kProbes; ++p) {
        // Evenly spaced probes, each pulled back 13p frames. With 120000 frames: p = 0 gives
        // 119999 / 16 = 7499, and p = 15 gives 119999 − 195 = 119804, inside the silent tail. The
        // index wraps if frames is too small for the pull-back.
        const size_t at = (out.frames() - 1) * (p + 1) / kProbes - 13 * p;
        f.left[p] = out.left[at];
        f.right[p] = out.right[at];
    }
    return f;
}

// Same order and layout as the expected brace lists, and %.17g reads back to the same double, so
// the output can be pasted straight into kMasterExpected or kStemExpected.
std::string printed(const Fingerprint& f) {
    std::string s;
    char text[64];
    const auto add = [&](double v) {
        std::snprintf(text, sizeof text, "%.17g, ", v);
        s += text;
    };
    for (double v : {f.sumLeft, f.sumRight, f.energy, f.weighted}) add(v);
    s += "\n";
    for (double v : {f.reductionDb, f.truePeakDb, f.lufs}) add(v);
    s += "\n";
    for (double v : f.left) add(v);
    s += "\n";
    for (double v : f.right) add(v);
    return s;
}

void expectMatches(const Fingerprint& actual, const Fingerprint& expected, size_t frames) {
    // A sum over frames samples may move by frames times the per-sample tolerance.
    const double sumTolerance = kTolerance * double(frames);
    EXPECT_NEAR(actual.sumLeft, expected.sumLeft, sumTolerance);
    EXPECT_NEAR(actual.sumRight, expected.sumRight, sumTolerance);
    EXPECT_NEAR(actual.energy, expected.energy, 2.0 * sumTolerance);
    EXPECT_NEAR(actual.weighted, expected.weighted, sumTolerance);
    // Meters are floats in dB.
    EXPECT_NEAR(actual.reductionDb, expected.reductionDb, 1e-5);
    EXPECT_NEAR(actual.truePeakDb, expected.truePeakDb, 1e-5);
    EXPECT_NEAR(actual.lufs, expected.lufs, 1e-5);
    for (int p = 0; p < kProbes; ++p) {
        EXPECT_NEAR(actual.left[p], expected.left[p], kTolerance) << "left probe " << p;
        EXPECT_NEAR(actual.right[p], expected.right[p], kTolerance) << "right probe " << p;
    }
    // One dump of every actual value on any failure, to record after a deliberate change.
    if (::testing::Test::HasFailure()) ADD_FAILURE() << "actual:\n" << printed(actual);
}

// Noise and tones, a loud passage that drives the limiter, a silent tail and two invalid samples.
Stereo programme(size_t frames, double rate) {
    Stereo s(frames);
    // The seeds, amplitudes and frequencies here are part of what the recorded values hold.
    const auto noiseLeft = noise(0.35, frames, 21), noiseRight = noise(0.3, frames, 22);
    const auto low = sine(95.0, 0.4, rate, frames), high = sine(3100.0, 0.2, rate, frames, 1.0);
    for (size_t i = 0; i < frames; ++i) {
        // With 120000 frames, frames 40001 to 59999 are raised by 2.2; both bounds are strict.
        const double loud = i > frames / 3 && i < frames / 2 ? 2.2 : 1.0;
        // Past 7/8 of the run (frame 105000 of 120000) the input is zero, so the last probes read
        // the chain's decay.
        const double silent = i > frames * 7 / 8 ? 0.0 : 1.0;
        s.left[i] = static_cast<float>(silent * loud * (noiseLeft[i] + low[i]));
        s.right[i] = static_cast<float>(silent * loud * (noiseRight[i] + 0.7 * low[i] + high[i]));
    }
    // Frame 24000 left and 30000 right for the master run. The recorded sums are finite, so these
    // samples do not reach the output as NaN or infinity.
    s.left[frames / 5] = std::numeric_limits<float>::quiet_NaN();
    s.right[frames / 4] = std::numeric_limits<float>::infinity();
    return s;
}

// Member order: the four sums, reductionDb, truePeakDb, lufs, then 16 left and 16 right probes.
constexpr Fingerprint kMasterExpected = {
    53.611409702642298,
    17.629419656987491,
    6306.990303258186,
    40.146448339342008,
    2.9068403244018555,
    -1.3589853048324585,
    -12.222813606262207,
    {0.1908540278673172, 0.33838227391242981, 0.18573698401451111, -0.39777708053588867,
     -0.0077611492015421391, -0.17006224393844604, 0.35964488983154297, 0.20381197333335876,
     -0.13401861488819122, -0.12464333325624466, -0.012940014712512493, 0.0097663914784789085,
     0.095137946307659149, -0.032441340386867523, 2.6744567094283411e-07, -3.4716170910220612e-11},
    {-0.015915513038635254, 0.2214755117893219, 0.12401381134986877, -0.15903069078922272,
     -0.047375380992889404, -0.26214107871055603, 0.36288788914680481, 0.22822359204292297,
     -0.034263532608747482, -0.21933311223983765, -0.012692778371274471, 0.0097663654014468193,
     0.095137946307659149, -0.032441340386867523, 2.6744567094283411e-07, -3.4716170910220612e-11}};
constexpr Fingerprint kStemExpected = {
    21.336062132269745,
    -5.1166490890235359,
    2630.3892380998818,
    16.985330431470782,
    0.81055307388305664,
    -1.0655134916305542,
    -12.461008071899414,
    {0.14938804507255554, 0.02312060259282589, 0.079553134739398956, 0.031126871705055237,
     0.023553149774670601, 0.031938362866640091, -0.0004702148144133389, -0.044932138174772263,
     0.084859080612659454, 0.26377823948860168, 0.30088156461715698, 0.027365382760763168,
     0.11455561220645905, -0.22032923996448517, 5.8853712647712747e-15, 0},
    {0.083983302116394043, 0.063167586922645569, -0.024765586480498314, 0.024405339732766151,
     -0.095580346882343292, -0.14961731433868408, 0.011392256245017052, 0.076096028089523315,
     -0.06040533259510994, 0.093923702836036682, 0.11721941083669662, 0.016430364921689034,
     -0.085909530520439148, -0.17917956411838531, 4.695715607934978e-15, 0}};

TEST(GoldenOutput, MasterWithAutomationDynamicBellsTruePeakAndAudition) {
    const double rate = 48000.0;
    const size_t frames = 120000;
    Kernel kernel(rate);
    // Bands 6 and 7 become a high pass and a notch below, so their zero gains are not bells.
    const float frequencies[8] = {80, 250, 750, 2000, 6000, 12000, 30, 4500};
    const float gains[8] = {2, -1.5f, 1, -2, 1.5f, 3, 0, 0};
    for (uint32_t b = 0; b < 8; ++b) kernel.setEQBand(b, true, frequencies[b], gains[b], 0.9f);
    kernel.setEQShape(6, KMFilterHighPass, 2);
    kernel.setEQShape(7, KMFilterNotch, 1);
    // Bands 1 (250 Hz) and 4 (6000 Hz) turn dynamic.
    kernel.setDynamicEQ(1, true, -30.0f, 6.0f);
    kernel.setDynamicEQ(4, true, -36.0f, 9.0f);
    kernel.setChainValue(KMLowShelf, 1.5f);
    kernel.setChainValue(KMHighShelf, -1.0f);
    kernel.setChainValue(KMThreshold, -18.0f);
    kernel.setChainValue(KMRatio, 3.0f);
    kernel.setChainValue(KMMakeup, 3.0f);
    kernel.setChainValue(KMCeiling, -1.0f);
    kernel.setChainValue(KMMix, 80.0f);
    kernel.setMasterOptions(true, false, 120.0f);
    kernel.setAuditionMatch(true);
    kernel.startAnalysis();

    Stereo out = programme(frames, rate);
    OutputHash hash;
    // 120000 / 441 gives 272 full blocks and a 48-frame last block, so a partial block is covered.
    const uint32_t block = 441;
    for (size_t done = 0; done < frames; done += block) {
        // Block index: each ramp starts before its block, at frames 22050, 26460, 30870, 61740,
        // 79380 and 88200.
        switch (done / block) {
            case 50:
                kernel.automationRamp(KMInputGain, 6.0f, 12000);
                break;
            case 60:
                kernel.automationRamp(KMThreshold, -30.0f, 9600);
                break;
            case 70:
                // Band 2's gain (750 Hz), in the ten-addresses-per-band layout.
                kernel.automationRamp(KMAddressBandBase + 10 * 2 + KMBandGain, 9.0f, 5000);
                break;
            case 140:
                kernel.automationRamp(KMBypass, 1.0f, 4800);
                break;
            case 180:
                // Bypass ramps back in while the second master option changes mid-render.
                kernel.automationRamp(KMBypass, 0.0f, 2000);
                kernel.setMasterOptions(true, true, 120.0f);
                break;
            case 200:
                kernel.automationRamp(KMCeiling, -3.0f, 3000);
                break;
        }
        // Only the last block is short.
        const auto n = static_cast<uint32_t>(std::min<size_t>(block, frames - done));
        kernel.processAutomated(out.left.data() + done, out.right.data() + done, n);
        // Hashed after every block, so each block's meters count, not only the final readings.
        hash.addBlock(out.left.data() + done, out.right.data() + done, n, kernel);
    }
    expectMatches(fingerprintOf(out, kernel), kMasterExpected, frames);
    // Only on x86-64; the tolerance checks above run everywhere.
    if (kRecordedHashesApply) {
        EXPECT_EQ(hash.value(), 0x6d9bda3960ed3e31u) << "actual 0x" << std::hex << hash.value();
    }
}

TEST(GoldenOutput, StemKernel) {
    const double rate = 44100.0;
    // 1.5 s at 44100 Hz: 258 blocks of 256 and a last one of 102 frames.
    const size_t frames = 66150;
    Kernel kernel(rate);
    kernel.configureAsStem();
    kernel.setEQBand(0, true, 120.0f, 4.0f, 1.2f);
    kernel.setEQBand(1, true, 5000.0f, -3.0f, 2.0f);
    kernel.setDynamicEQ(0, true, -24.0f, 6.0f);
    kernel.setChainValue(KMRatio, 2.0f);
    kernel.setChainValue(KMThreshold, -24.0f);
    kernel.setChainValue(KMMakeup, 2.0f);
    Stereo out = programme(frames, rate);
    OutputHash hash;
    const uint32_t block = 256;
    for (size_t done = 0; done < frames; done += block) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(block, frames - done));
        // Calls process rather than processAutomated; no ramp is scheduled in this test.
        kernel.process(out.left.data() + done, out.right.data() + done, n);
        hash.addBlock(out.left.data() + done, out.right.data() + done, n, kernel);
    }
    expectMatches(fingerprintOf(out, kernel), kStemExpected, frames);
    if (kRecordedHashesApply) {
        EXPECT_EQ(hash.value(), 0x5f079b629648f9fdu) << "actual 0x" << std::hex << hash.value();
    }
}

} // namespace
} // namespace kovix::test
