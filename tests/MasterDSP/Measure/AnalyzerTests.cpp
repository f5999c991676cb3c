/*
 * Tests the stand-alone loudness and level analyser through its C entry points (create, process,
 * result, destroy) and, for reset, through the Analyzer class itself. AnalyzerHandle ties one
 * analyser to a test's lifetime; analyse feeds one pair of buffers in a single process call and
 * then reads the result. The tests check the readings of a known sine, the low and high energy
 * shares against one-pole filter responses, input shorter than one loudness block, mono detection
 * by pointer identity, non-finite samples, silence and empty input, chunked feeding, reset, and
 * which sample rates create accepts.
 */
#include "Analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "KMEngine.h"
#include "TestSignals.h"

namespace kovix::dsp {
namespace {

using test::Stereo;

// Owns a stand-alone analyser for the length of a test. analyse(x, x) passes one pointer
// twice, which means mono.
struct AnalyzerHandle {
    // The handle is null when create refuses the rate, and the destructor still passes it to
    // destroy; the last test calls destroy with null as well.
    explicit AnalyzerHandle(double rate) : handle(KMAnalyzerCreate(rate)) {}
    ~AnalyzerHandle() { KMAnalyzerDestroy(handle); }
    // The frame count comes from left alone, so right must hold at least as many samples. Passing
    // the same vector twice selects mono.
    KMAnalysis analyse(const std::vector<float>& left, const std::vector<float>& right) {
        KMAnalyzerProcess(handle, left.data(), right.data(), uint32_t(left.size()));
        return KMAnalyzerResult(handle);
    }
    KMAnalyzer* handle;
};

// Exact equality is intended: the same samples must give bit-identical readings, however they were
// fed.
void expectSameAnalysis(const KMAnalysis& a, const KMAnalysis& b) {
    EXPECT_EQ(a.rms, b.rms);
    EXPECT_EQ(a.peak, b.peak);
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.high, b.high);
    EXPECT_EQ(a.crest, b.crest);
    EXPECT_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.lufs, b.lufs);
    EXPECT_EQ(a.truePeak, b.truePeak);
    EXPECT_EQ(a.channelCount, b.channelCount);
}

TEST(Analyzer, ToneOf997HzAtAmplitudeOneTenth) {
    const auto tone = test::sine(997.0, 0.1, 48000.0, 48000);
    const std::vector<float> silence(tone.size(), 0.0f);

    AnalyzerHandle both(48000.0);
    // The copy gives right its own pointer, so the analyser measures two channels rather than one.
    const KMAnalysis stereo = both.analyse(tone, std::vector<float>(tone));
    EXPECT_NEAR(stereo.lufs, -20.0, 0.01);
    // A sine's RMS is its amplitude over the square root of 2: 20 * log10(0.1 / 1.414) = -23.01
    // dB, while its peak is 20 * log10(0.1) = -20 dB.
    EXPECT_NEAR(stereo.rms, -23.01, 0.005);
    EXPECT_NEAR(stereo.peak, -20.0, 0.01);
    // Crest is peak minus RMS in dB: -20 - (-23.01) = 3.01.
    EXPECT_NEAR(stereo.crest, 3.01, 0.01);
    EXPECT_NEAR(stereo.truePeak, -20.0, 0.01);
    EXPECT_EQ(stereo.seconds, 1.0);
    EXPECT_EQ(stereo.channelCount, 2u);

    AnalyzerHandle leftOnly(48000.0);
    // Silent right halves the summed power, so loudness drops by 10 * log10(2) = 3.01 dB, from -20
    // to -23.01.
    EXPECT_NEAR(leftOnly.analyse(tone, silence).lufs, -23.01, 0.01);
}

// The energy shares follow the exact response of the one-pole filters for a steady sine.
TEST(Analyzer, LowAndHighSharesFollowTheOnePoleResponses) {
    const double rate = 48000.0;
    // With c = 1 - exp(-2 pi fc / rate), y = c x + (1 - c) y' has power gain c^2 / denominator;
    // the remainder x - y has gain (1 - c)^2 (2 - 2 cos w) / denominator. Both are returned as
    // power ratios in dB.
    const auto onePole = [&](double corner, double frequency) {
        const double c = 1.0 - std::exp(-2.0 * std::numbers::pi * corner / rate);
        const double w = 2.0 * std::numbers::pi * frequency / rate;
        const double denominator = 1.0 - 2.0 * (1.0 - c) * std::cos(w) + (1.0 - c) * (1.0 - c);
        const double lowPass = c * c / denominator;
        const double rest = (1.0 - c) * (1.0 - c) * (2.0 - 2.0 * std::cos(w)) / denominator;
        return std::pair{10.0 * std::log10(lowPass), 10.0 * std::log10(rest)};
    };
    for (const double frequency : {50.0, 200.0, 1000.0, 4000.0, 12000.0}) {
        SCOPED_TRACE(frequency);
        const auto tone = test::sine(frequency, 0.5, rate, size_t(rate));
        AnalyzerHandle analyzer(rate);
        const KMAnalysis result = analyzer.analyse(tone, tone);
        // The low share uses the low-pass at a 200 Hz corner, and the high share uses the
        // remainder above a 4000 Hz corner.
        EXPECT_NEAR(result.low, onePole(200.0, frequency).first, 0.02);
        EXPECT_NEAR(result.high, onePole(4000.0, frequency).second, 0.02);
    }
}

TEST(Analyzer, FewerFramesThanOneBlockMeasureAllButLoudness) {
    const auto tone = test::sine(997.0, 0.1, 48000.0, 19199); // one block is 19200 frames
    AnalyzerHandle analyzer(48000.0);
    const KMAnalysis result = analyzer.analyse(tone, tone);
    // No block completes, so loudness stays at the -180 floor while RMS and peak are still
    // measured.
    EXPECT_EQ(result.lufs, -180.0);
    EXPECT_NEAR(result.rms, -23.01, 0.01);
    EXPECT_NEAR(result.peak, -20.0, 0.01);
    EXPECT_DOUBLE_EQ(result.seconds, 19199.0 / 48000.0);
}

TEST(Analyzer, SamePointerTwiceIsMono) {
    const auto tone = test::sine(440.0, 0.3, 44100.0, 88200);
    const std::vector<float> copy = tone;
    AnalyzerHandle mono(44100.0), stereo(44100.0);
    KMAnalyzerProcess(mono.handle, tone.data(), tone.data(), uint32_t(tone.size()));
    const KMAnalysis monoResult = KMAnalyzerResult(mono.handle);
    const KMAnalysis stereoResult = stereo.analyse(tone, copy);
    EXPECT_EQ(monoResult.channelCount, 1u);
    EXPECT_EQ(stereoResult.channelCount, 2u);
    EXPECT_EQ(monoResult.rms, stereoResult.rms);
    EXPECT_EQ(monoResult.peak, stereoResult.peak);
    EXPECT_EQ(monoResult.crest, stereoResult.crest);
    EXPECT_EQ(monoResult.low, stereoResult.low);
    // Mono sums one channel, not two, so its loudness reads 10 * log10(2) = 3.01 dB below the
    // stereo reading of the same tone.
    EXPECT_NEAR(monoResult.lufs, stereoResult.lufs - 10.0 * std::log10(2.0), 0.01);

    // The decision is made on every call.
    KMAnalyzerProcess(mono.handle, tone.data(), copy.data(), uint32_t(tone.size()));
    EXPECT_EQ(KMAnalyzerResult(mono.handle).channelCount, 2u);
}

TEST(Analyzer, NonFiniteSamplesCountAsZero) {
    auto dirty = test::noise(0.5, 30000, 4);
    auto dirtyRight = test::noise(0.5, 30000, 5);
    auto clean = dirty, cleanRight = dirtyRight;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY};
    // A bad value sits at every 977th left sample from 100 on, with the right channel one frame
    // later, cycling through NaN, +inf and -inf.
    for (size_t i = 100; i < dirty.size(); i += 977) {
        dirty[i] = bad[i % 3];
        dirtyRight[i + 1] = bad[(i + 1) % 3];
        clean[i] = 0.0f;
        cleanRight[i + 1] = 0.0f;
    }
    AnalyzerHandle a(48000.0), b(48000.0);
    const KMAnalysis result = a.analyse(dirty, dirtyRight);
    expectSameAnalysis(result, b.analyse(clean, cleanRight));
    EXPECT_TRUE(std::isfinite(result.rms) && std::isfinite(result.truePeak) &&
                std::isfinite(result.lufs));
}

TEST(Analyzer, SilenceAndNothingReadAsNotMeasured) {
    const std::vector<float> silence(48000, 0.0f);
    AnalyzerHandle empty(48000.0), silent(48000.0);
    // Zero frames with null pointers is valid input and leaves the analyser with nothing measured.
    KMAnalyzerProcess(empty.handle, nullptr, nullptr, 0);
    for (const KMAnalysis& result :
         {KMAnalyzerResult(empty.handle), silent.analyse(silence, silence)}) {
        EXPECT_EQ(result.rms, -180.0);
        EXPECT_EQ(result.peak, -180.0);
        EXPECT_EQ(result.crest, 0.0);
        EXPECT_EQ(result.low, 0.0);
        EXPECT_EQ(result.high, 0.0);
        EXPECT_EQ(result.lufs, -180.0);
        EXPECT_EQ(result.truePeak, -180.0);
    }
    // Duration counts frames even when they are silent: 48000 frames at 48 kHz give 1.0 s, and no
    // frames give 0.
    EXPECT_EQ(KMAnalyzerResult(silent.handle).seconds, 1.0);
    EXPECT_EQ(KMAnalyzerResult(empty.handle).seconds, 0.0);
}

TEST(Analyzer, PiecesAndRepeatedResultsChangeNothing) {
    const Stereo signal = [] {
        Stereo s;
        s.left = test::noise(0.4, 70000, 1);
        s.right = test::sine(3000.0, 0.7, 44100.0, 70000);
        return s;
    }();
    AnalyzerHandle whole(44100.0), pieces(44100.0);
    const KMAnalysis expected = whole.analyse(signal.left, signal.right);
    size_t done = 0;
    // Piece sizes follow size * 7 % 1013 + 1, so 1, 8, 57, 400, 775 and so on. Each size is
    // clamped to the frames left.
    for (size_t size = 1; done < signal.frames(); done += size, size = size * 7 % 1013 + 1) {
        size = std::min(size, signal.frames() - done);
        KMAnalyzerProcess(pieces.handle, signal.left.data() + done, signal.right.data() + done,
                          uint32_t(size));
        (void)KMAnalyzerResult(pieces.handle); // a result in between must not disturb the detector
    }
    // Reading twice checks that taking a result leaves no trace in the state.
    expectSameAnalysis(KMAnalyzerResult(pieces.handle), expected);
    expectSameAnalysis(KMAnalyzerResult(pieces.handle), expected);
}

TEST(Analyzer, ResetMeasuresLikeANewAnalyzer) {
    const Stereo first = [] {
        Stereo s;
        s.left = test::noise(0.9, 60000, 2);
        s.right = s.left;
        return s;
    }();
    const auto tone = test::sine(997.0, 0.1, 48000.0, 48000);
    auto fresh = std::make_unique<Analyzer>(48000.0);
    auto reused = std::make_unique<Analyzer>(48000.0);
    reused->process(first.left.data(), first.right.data(), uint32_t(first.frames()));
    (void)reused->result();
    reused->reset();
    fresh->process(tone.data(), tone.data(), uint32_t(tone.size()));
    reused->process(tone.data(), tone.data(), uint32_t(tone.size()));
    expectSameAnalysis(reused->result(), fresh->result());
}

TEST(Analyzer, CreateRefusesRatesWithoutAUsableLoudnessBlock) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Non-finite, zero, negative, and finite rates below 8000 or above 384000 must all make create
    // return null.
    for (const double rate : {std::numeric_limits<double>::quiet_NaN(), kInfinity, -kInfinity, 0.0,
                              1.0, -48000.0, 7999.0, 384001.0, 1e300}) {
        KMAnalyzer* analyzer = KMAnalyzerCreate(rate);
        EXPECT_EQ(analyzer, nullptr) << rate;
        KMAnalyzerDestroy(analyzer);
    }
    // These are the two range edges and a common rate; each must still read the -20 LUFS tone
    // within 0.05.
    for (const double rate : {8000.0, 22050.0, 384000.0}) {
        AnalyzerHandle analyzer(rate);
        ASSERT_NE(analyzer.handle, nullptr) << rate;
        const auto tone = test::sine(997.0, 0.1, rate, size_t(rate));
        EXPECT_NEAR(analyzer.analyse(tone, std::vector<float>(tone)).lufs, -20.0, 0.05) << rate;
    }
    KMAnalyzerDestroy(nullptr);
}

} // namespace
} // namespace kovix::dsp
