#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "KMEngine.h"
#include "TransportTestSupport.h"

using namespace kovix::test;

namespace {

struct MixerDeleter {
    void operator()(KMMixer* mixer) const { KMMixerDestroy(mixer); }
};
using MixerPtr = std::unique_ptr<KMMixer, MixerDeleter>;

constexpr uint32_t mixerLatency48k = 2 * lookAhead48k;

MixerPtr makeMixer(std::vector<uint64_t> frameCounts) {
    return MixerPtr(KMMixerCreate(frameCounts.data(), uint32_t(frameCounts.size()), testRate));
}

Stereo renderMixer(KMMixer* mixer, size_t total, uint32_t block = 256) {
    return renderInBlocks([&](float* l, float* r, uint32_t n) { KMMixerRender(mixer, l, r, n); },
                          total, block);
}

void loadConstant(KMMixer* mixer, int32_t index, uint64_t frames, float value) {
    const std::vector<float> samples(frames, value);
    ASSERT_EQ(KMMixerLoad(mixer, index, samples.data(), samples.data(), 0, uint32_t(frames)), 1);
}

} // namespace

TEST(StemMixerCreate, ChecksStemsFramesAndRate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<uint64_t> frames;
        double rate;
        bool created;
    } const cases[] = {
        {{1000}, 48000, true},
        {{1000, 1, 5000}, 8000, true},
        {{1000}, 192000, true},
        {std::vector<uint64_t>(16, 100), 48000, true},
        {{}, 48000, false},
        {std::vector<uint64_t>(17, 100), 48000, false},
        {{1000, 0}, 48000, false},
        {{134'217'729}, 48000, false},
        {{134'217'728, 1}, 48000, false}, // each fits, the sum does not
        {{1000}, 7999, false},
        {{1000}, 192001, false},
        {{1000}, nan, false},
    };
    for (const Case& c : cases) {
        MixerPtr mixer(KMMixerCreate(c.frames.data(), uint32_t(c.frames.size()), c.rate));
        EXPECT_EQ(mixer != nullptr, c.created) << c.frames.size() << " stems at " << c.rate;
    }
    EXPECT_EQ(KMMixerCreate(nullptr, 1, 48000), nullptr);
    KMMixerDestroy(nullptr);
}

TEST(StemMixerCreate, LendsMasterAndStemKernels) {
    MixerPtr mixer = makeMixer({100, 200, 300});
    ASSERT_NE(mixer, nullptr);
    KMKernel* master = KMMixerKernel(mixer.get(), -1);
    EXPECT_EQ(static_cast<void*>(master), static_cast<void*>(mixer.get()));
    EXPECT_EQ(KMMixerKernel(mixer.get(), -2), nullptr);
    EXPECT_EQ(KMMixerKernel(mixer.get(), 3), nullptr);
    EXPECT_EQ(KMMixerLatency(mixer.get()), mixerLatency48k);
    EXPECT_EQ(KMMixerState(mixer.get()), KMStopped);
    EXPECT_EQ(KMMixerPosition(mixer.get()), 0u);

    EXPECT_EQ(KMAutomationGet(master, KMAddressRole), 0.0f);
    for (int32_t i = 0; i < 3; ++i) {
        KMKernel* stem = KMMixerKernel(mixer.get(), i);
        ASSERT_NE(stem, nullptr);
        EXPECT_NE(stem, master);
        EXPECT_EQ(KMAutomationGet(stem, KMAddressRole), 1.0f) << i;
        EXPECT_EQ(KMAutomationGet(stem, KMAddressTruePeak), 0.0f) << i;
        EXPECT_EQ(KMGet(stem, KMRatio), 1.0f) << i;
    }
}

TEST(StemMixerLoad, RefusesBadIndexAndRanges) {
    MixerPtr mixer = makeMixer({100, 50});
    const std::vector<float> samples(100, 0.5f);
    const float* s = samples.data();
    struct Case {
        int32_t index;
        uint64_t offset;
        uint32_t count;
        int32_t result;
    } const cases[] = {
        {0, 0, 100, 1}, {1, 0, 50, 1}, {1, 25, 25, 1}, {1, 50, 0, 1}, {1, 0, 51, 0},
        {1, 26, 25, 0}, {1, 51, 0, 0}, {-1, 0, 1, 0},  {2, 0, 1, 0},  {-5, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KMMixerLoad(mixer.get(), c.index, s, s, c.offset, c.count), c.result)
            << "stem " << c.index << " at " << c.offset << " + " << c.count;
}

// Longest stem 1000 frames at 48 kHz: the mix ends after 1480 frames and its position lags the
// cursor by both kernels' look-ahead, reading 0 for the first 480 frames.
TEST(StemMixerTransport, PositionIsLatencyCompensatedAndPlaybackEndsAfterTail) {
    MixerPtr mixer = makeMixer({1000, 400});
    KMMixerPlay(mixer.get());
    struct Step {
        uint64_t position;
        int32_t state;
    } const steps[] = {{0, KMPlaying},   {0, KMPlaying},   {240, KMPlaying}, {480, KMPlaying},
                       {720, KMPlaying}, {960, KMPlaying}, {1000, KMEnded},  {1000, KMEnded}};
    for (size_t block = 0; block < std::size(steps); ++block) {
        renderMixer(mixer.get(), 240);
        EXPECT_EQ(KMMixerPosition(mixer.get()), steps[block].position) << "block " << block;
        EXPECT_EQ(KMMixerState(mixer.get()), steps[block].state) << "block " << block;
    }
    for (int32_t i = -1; i < 2; ++i)
        EXPECT_EQ(KMProcessedFrames(KMMixerKernel(mixer.get(), i)), 1480u) << i;
}

TEST(StemMixerTransport, RendersInPiecesOfAtMost1024Frames) {
    // Stem 0's kernel reports the input peak of its last piece: 0.5 means the last piece of a
    // 3000-frame render started at frame 2048, right after the 0.9 at 2047.
    std::vector<float> marked(4000, 0.1f);
    marked[2047] = 0.9f;
    marked[2048] = 0.5f;
    MixerPtr mixer = makeMixer({4000});
    ASSERT_EQ(KMMixerLoad(mixer.get(), 0, marked.data(), marked.data(), 0, 4000), 1);
    KMMixerPlay(mixer.get());
    Stereo out(3000);
    KMMixerRender(mixer.get(), out.left.data(), out.right.data(), 3000);
    KMKernel* stem = KMMixerKernel(mixer.get(), 0);
    EXPECT_EQ(KMProcessedFrames(stem), 3000u);
    EXPECT_NEAR(KMInputPeak(stem), dbOf(0.5), 1e-4);

    // A render that reaches the end stops there: 4480 - 3000 = 1480 frames in 1024 + 456.
    KMMixerRender(mixer.get(), out.left.data(), out.right.data(), 3000);
    EXPECT_EQ(KMProcessedFrames(stem), 4480u);
    EXPECT_EQ(KMProcessedFrames(KMMixerKernel(mixer.get(), -1)), 4480u);
    EXPECT_EQ(KMMixerState(mixer.get()), KMEnded);
    for (size_t i = 1480; i < 3000; ++i) ASSERT_EQ(out.left[i], 0.0f) << i;
}

// Neutral stems through a bypassed master: the output is the plain sum of the stems, delayed by
// the mixer's latency.
TEST(StemMixerSum, NeutralStemsSumDelayedByLatency) {
    const std::vector<uint64_t> lengths = {3000, 2000, 1500};
    MixerPtr mixer = makeMixer(lengths);
    bypassKernel(KMMixerKernel(mixer.get(), -1));
    std::vector<Stereo> stems;
    for (uint32_t i = 0; i < lengths.size(); ++i) {
        Stereo stem;
        stem.left = noise(0.25, lengths[i], 10 + i);
        stem.right = noise(0.25, lengths[i], 20 + i);
        ASSERT_EQ(KMMixerLoad(mixer.get(), int32_t(i), stem.left.data(), stem.right.data(), 0,
                              uint32_t(lengths[i])),
                  1);
        stems.push_back(std::move(stem));
    }
    KMMixerPlay(mixer.get());
    const size_t total = 3000 + mixerLatency48k;
    const Stereo out = renderMixer(mixer.get(), total + 300, 317);
    EXPECT_EQ(KMMixerState(mixer.get()), KMEnded);

    double worst = 0.0;
    for (size_t i = 0; i < out.frames(); ++i) {
        double left = 0.0, right = 0.0;
        for (const Stereo& stem : stems) {
            if (i >= mixerLatency48k && i - mixerLatency48k < stem.frames()) {
                left += stem.left[i - mixerLatency48k];
                right += stem.right[i - mixerLatency48k];
            }
        }
        worst = std::max({worst, std::fabs(out.left[i] - left), std::fabs(out.right[i] - right)});
    }
    EXPECT_LT(worst, 1e-6);
}

namespace {

// Three stems of constant level 0.1, 0.2 and 0.4 through a bypassed master, so the settled
// output tells which stems are heard at which gain.
class ChannelGains : public ::testing::Test {
protected:
    static constexpr uint64_t frames = 48000;
    static constexpr float levels[3] = {0.1f, 0.2f, 0.4f};

    void SetUp() override {
        mixer = makeMixer({frames, frames, frames});
        ASSERT_NE(mixer, nullptr);
        bypassKernel(KMMixerKernel(mixer.get(), -1));
        for (int32_t i = 0; i < 3; ++i) loadConstant(mixer.get(), i, frames, levels[i]);
        KMMixerPlay(mixer.get());
    }

    // The last frame of a render long enough for every glide to settle (20 time constants).
    std::pair<double, double> settled() {
        const Stereo out = renderMixer(mixer.get(), 14400);
        return {out.left.back(), out.right.back()};
    }

    MixerPtr mixer;
};

struct ChannelCall {
    int32_t index;
    float levelDb, pan;
    int32_t mute, solo;
};

} // namespace

TEST_F(ChannelGains, SoloMutePanAndLevel) {
    const double quarterPi = std::numbers::pi / 4.0;
    const double nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<ChannelCall> calls;
        double left, right;
    } const cases[] = {
        {"defaults", {}, 0.7, 0.7},
        {"solo 1", {{1, 0, 0, 0, 1}}, 0.2, 0.2},
        {"solo 1 and mute 1", {{1, 0, 0, 1, 1}}, 0.0, 0.0},
        {"mute 0", {{0, 0, 0, 1, 0}}, 0.6, 0.6},
        {"solo 0 and 2", {{0, 0, 0, 0, 1}, {2, 0, 0, 0, 1}}, 0.5, 0.5},
        {"solo 2, mute 2 with solo 0", {{0, 0, 0, 0, 1}, {2, 0, 0, 1, 1}}, 0.1, 0.1},
        {"pan 0 hard right", {{0, 0, 1, 0, 0}}, 0.6, 0.7},
        {"pan 2 at -0.5", {{2, 0, -0.5f, 0, 0}}, 0.7, 0.3 + 0.4 * std::cos(quarterPi)},
        {"pan 3 stores 1", {{1, 0, 3, 0, 0}}, 0.5, 0.7},
        {"level 2 -6 dB",
         {{2, -6, 0, 0, 0}},
         0.3 + 0.4 * std::pow(10.0, -0.3),
         0.3 + 0.4 * std::pow(10.0, -0.3)},
        {"level 0 clamped to 12 dB",
         {{0, 30, 0, 0, 0}},
         0.6 + 0.1 * std::pow(10.0, 0.6),
         0.6 + 0.1 * std::pow(10.0, 0.6)},
        {"level clamped to -60 dB", {{2, -100, 0, 0, 0}}, 0.3 + 0.4e-3, 0.3 + 0.4e-3},
        {"non-finite level ignored", {{0, float(nan), 0, 1, 0}}, 0.7, 0.7},
        {"non-finite pan ignored", {{0, 0, float(nan), 1, 0}}, 0.7, 0.7},
        {"bad index ignored", {{3, 0, 0, 1, 0}, {-1, 0, 0, 1, 0}}, 0.7, 0.7},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const ChannelCall& call : c.calls)
            KMMixerChannel(mixer.get(), call.index, call.levelDb, call.pan, call.mute, call.solo,
                           0);
        const auto [left, right] = settled();
        EXPECT_NEAR(left, c.left, 1e-5) << c.name;
        EXPECT_NEAR(right, c.right, 1e-5) << c.name;
    }
}

TEST_F(ChannelGains, GainsGlideOverAbout15Milliseconds) {
    renderMixer(mixer.get(), 4800);
    KMMixerChannel(mixer.get(), 2, 0, 0, 1, 0, 0);
    // The change meets the signal behind the stem kernel, so it reaches the output after the
    // master's look-ahead; one time constant (720 frames) later 1/e of stem 2 remains.
    const Stereo out = renderMixer(mixer.get(), lookAhead48k + 720);
    EXPECT_NEAR(out.left[lookAhead48k - 1], 0.7, 1e-6);
    EXPECT_NEAR(out.left[lookAhead48k + 719], 0.3 + 0.4 * std::exp(-1.0), 1e-5);
}

// An immediate call sets that stem's gains at the next block; the other stems still glide.
TEST_F(ChannelGains, ImmediateChangeJumpsOnlyThatStem) {
    renderMixer(mixer.get(), 4800);
    KMMixerChannel(mixer.get(), 2, -20, 0, 0, 0, 1);
    Stereo out = renderMixer(mixer.get(), 512);
    EXPECT_NEAR(out.left[lookAhead48k - 1], 0.7, 1e-6);
    EXPECT_NEAR(out.left[lookAhead48k], 0.34, 1e-6);
    EXPECT_NEAR(out.right[511], 0.34, 1e-6);

    // Soloing stem 1 at once: stem 1 keeps its gain, stems 0 and 2 fade out.
    KMMixerChannel(mixer.get(), 1, 0, 0, 0, 1, 1);
    out = renderMixer(mixer.get(), 512);
    EXPECT_GT(out.left[lookAhead48k + 10], 0.3);
    EXPECT_NEAR(settled().first, 0.2, 1e-5);

    // A stem muted at once while stem 1 solos: the whole mix is silent from the next block.
    KMMixerChannel(mixer.get(), 1, 0, 0, 1, 1, 1);
    out = renderMixer(mixer.get(), 512);
    EXPECT_NEAR(out.left[lookAhead48k], 0.0, 1e-6);

    // Pan 3 with immediate: the gains for pan 1 at once.
    KMMixerChannel(mixer.get(), 1, 0, 3, 0, 1, 1);
    out = renderMixer(mixer.get(), 512);
    EXPECT_NEAR(out.left[lookAhead48k], 0.0, 1e-6);
    EXPECT_NEAR(out.right[lookAhead48k], 0.2, 1e-6);
}

// A glide only approaches its target; a muted stem must still end in true silence rather than
// in ever smaller (eventually denormal) gains.
TEST_F(ChannelGains, MutedStemSettlesAtExactZero) {
    for (int32_t i = 0; i < 3; ++i) KMMixerChannel(mixer.get(), i, 0, 0, 1, 0, 0);
    renderMixer(mixer.get(), 24000);
    const Stereo out = renderMixer(mixer.get(), 2048);
    EXPECT_EQ(out.left, std::vector<float>(2048, 0.0f));
    EXPECT_EQ(out.right, std::vector<float>(2048, 0.0f));
}

TEST(StemMixerTransport, StopRestartsAllKernelsAndPlayRestartsFromZero) {
    MixerPtr mixer = makeMixer({3000, 3000});
    std::vector<Stereo> stems;
    for (int32_t i = 0; i < 2; ++i) {
        Stereo stem;
        stem.left = noise(0.9, 3000, 30 + i);
        stem.right = noise(0.9, 3000, 40 + i);
        ASSERT_EQ(KMMixerLoad(mixer.get(), i, stem.left.data(), stem.right.data(), 0, 3000), 1);
    }
    KMMixerPlay(mixer.get());
    const Stereo first = renderMixer(mixer.get(), 2000);
    KMMixerStop(mixer.get());
    EXPECT_EQ(KMMixerPosition(mixer.get()), 0u);
    EXPECT_EQ(renderMixer(mixer.get(), 256).left, std::vector<float>(256, 0.0f));
    KMMixerPlay(mixer.get());
    const Stereo second = renderMixer(mixer.get(), 2000);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);

    // And once more after the end, with Play alone.
    renderMixer(mixer.get(), 1480);
    ASSERT_EQ(KMMixerState(mixer.get()), KMEnded);
    KMMixerPlay(mixer.get());
    const Stereo third = renderMixer(mixer.get(), 2000);
    EXPECT_EQ(first.left, third.left);
}
