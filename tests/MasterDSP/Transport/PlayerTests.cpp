/*
 * Checks the single-source player through its C API: which frame counts and rates creation
 * accepts, which source ranges a load accepts, and how Play, Pause and Stop move the state and
 * position across renders. The LoadedPlayer fixture creates a 1000-frame player, loads two noise
 * channels and renders in fixed blocks. Tests that compare output with the source bypass the
 * kernel, so the output is the source delayed by lookAhead48k. The position counts source frames
 * and stops at the source length, while the kernel's processed count also includes the look-ahead
 * tail, and the tests use that count to tell when playback ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KMEngine.h"
#include "TransportTestSupport.h"

using namespace kovix::test;

namespace {

// Lets unique_ptr release a player through KMPlayerDestroy. A null pointer never reaches the
// deleter.
struct PlayerDeleter {
    void operator()(KMPlayer* player) const { KMPlayerDestroy(player); }
};
using PlayerPtr = std::unique_ptr<KMPlayer, PlayerDeleter>;

// A loaded player of noise, loud enough to drive the compressor and the limiter.
class LoadedPlayer : public ::testing::Test {
protected:
    // At testRate the player ends after frames + lookAhead48k rendered frames, which is 1240 here.
    static constexpr size_t frames = 1000;

    void SetUp() override {
        player.reset(KMPlayerCreate(frames, testRate));
        ASSERT_NE(player, nullptr);
        // Loads the whole source at offset 0, and a result of 1 means it was accepted. source is a
        // member initialized at construction, so its samples exist before SetUp runs.
        ASSERT_EQ(KMPlayerLoad(player.get(), source.left.data(), source.right.data(), 0, frames),
                  1);
    }

    // Concatenates total frames rendered block by block, so a test can compare runs cut into
    // different block sizes.
    Stereo render(size_t total, uint32_t block = 256) {
        return renderInBlocks(
            [&](float* l, float* r, uint32_t n) { KMPlayerRender(player.get(), l, r, n); }, total,
            block);
    }

    KMKernel* kernel() { return KMPlayerKernel(player.get()); }

    // Different seeds give the two channels different noise, so a swapped or duplicated channel
    // shows in the comparisons.
    Stereo source = [] {
        Stereo s;
        s.left = noise(0.9, frames, 1);
        s.right = noise(0.9, frames, 2);
        return s;
    }();
    PlayerPtr player;
};

} // namespace

// Frames must be at least 1, and the case just above 67,108,864 is refused. The rate must be
// finite and lie between 8000 and 192000 inclusive.
TEST(PlayerCreate, ChecksFramesAndRate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        uint64_t frames;
        double rate;
        bool created;
    } const cases[] = {
        {0, 48000, false},       {1, 48000, true},   {67'108'865, 48000, false},
        {1000, 7999.9, false},   {1000, 8000, true}, {1000, 192000, true},
        {1000, 192000.5, false}, {1000, nan, false}, {1000, inf, false},
        {1000, -48000, false},
    };
    for (const Case& c : cases) {
        PlayerPtr player(KMPlayerCreate(c.frames, c.rate));
        EXPECT_EQ(player != nullptr, c.created) << c.frames << " frames at " << c.rate;
    }
    // Destroying null must be harmless, so callers need no check of their own.
    KMPlayerDestroy(nullptr);
}

TEST(PlayerCreate, NewPlayerIsStoppedAtZeroAndLendsItsOwnKernel) {
    PlayerPtr player(KMPlayerCreate(100, testRate));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(KMPlayerState(player.get()), KMStopped);
    EXPECT_EQ(KMPlayerPosition(player.get()), 0u);
    // The player's address doubles as its kernel, so kernel calls act on the player itself.
    EXPECT_EQ(static_cast<void*>(KMPlayerKernel(player.get())), static_cast<void*>(player.get()));
    EXPECT_EQ(KMLatency(KMPlayerKernel(player.get())), lookAhead48k);
}

TEST_F(LoadedPlayer, LoadRefusesRangesOutsideTheSource) {
    const float one[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    PlayerPtr blank(KMPlayerCreate(frames, testRate));
    struct Case {
        uint64_t offset;
        uint32_t count;
        int32_t result;
    } const cases[] = {
        {frames - 20, 20, 1}, {frames, 0, 1},     {0, 0, 1},
        {frames - 19, 20, 0}, {frames + 1, 0, 0}, {std::numeric_limits<uint64_t>::max(), 20, 0},
    };
    // A range ending past the source is refused: 981 + 20 = 1001 > 1000. An offset equal to the
    // length with count 0 is accepted. The largest offset plus 20 would wrap to 19 in 64 bits, and
    // it must still be refused.
    for (const Case& c : cases)
        EXPECT_EQ(KMPlayerLoad(blank.get(), one, one, c.offset, c.count), c.result)
            << c.offset << " + " << c.count;

    // A refused load copies nothing: only the last 20 frames carry the accepted ones.
    bypassKernel(KMPlayerKernel(blank.get()));
    // With the kernel bypassed, one render of frames + look-ahead shows the source delayed by 240
    // frames, so the accepted ones land at 980 + 240 = 1220 through 1239.
    KMPlayerPlay(blank.get());
    Stereo out(frames + lookAhead48k);
    KMPlayerRender(blank.get(), out.left.data(), out.right.data(), uint32_t(out.frames()));
    for (size_t i = 0; i < out.frames(); ++i) {
        const float expected = i >= frames - 20 + lookAhead48k ? 1.0f : 0.0f;
        ASSERT_EQ(out.left[i], expected) << i;
        ASSERT_EQ(out.right[i], expected) << i;
    }
}

// 1000 frames at 48 kHz: 1240 frames go through the kernel (the source and the look-ahead's
// tail), the position counts source frames and stops at 1000, the render reaching 1240 ends.
TEST_F(LoadedPlayer, PlaysSourceAndTailThenEnds) {
    bypassKernel(kernel());
    KMPlayerPlay(player.get());
    // Blocks end at 256, 512, 768, 1024 and 1280 frames. The fourth caps the position at 1000 but
    // still plays because 1024 < 1240; the fifth passes 1240 and ends.
    struct Step {
        uint64_t position;
        int32_t state;
    } const steps[] = {{256, KMPlaying},  {512, KMPlaying}, {768, KMPlaying},
                       {1000, KMPlaying}, {1000, KMEnded},  {1000, KMEnded}};
    Stereo out(256 * std::size(steps));
    for (size_t block = 0; block < std::size(steps); ++block) {
        KMPlayerRender(player.get(), out.left.data() + 256 * block, out.right.data() + 256 * block,
                       256);
        EXPECT_EQ(KMPlayerPosition(player.get()), steps[block].position) << "block " << block;
        EXPECT_EQ(KMPlayerState(player.get()), steps[block].state) << "block " << block;
    }
    // The kernel saw exactly 1240 frames, not the 1536 rendered: after the end the render stops
    // feeding it and writes zeros.
    EXPECT_EQ(KMProcessedFrames(kernel()), frames + lookAhead48k);
    for (size_t i = 0; i < out.frames(); ++i) {
        const bool audible = i >= lookAhead48k && i < frames + lookAhead48k;
        ASSERT_EQ(out.left[i], audible ? source.left[i - lookAhead48k] : 0.0f) << i;
        ASSERT_EQ(out.right[i], audible ? source.right[i - lookAhead48k] : 0.0f) << i;
    }
}

TEST_F(LoadedPlayer, PlayAfterEndRestartsFromFreshKernel) {
    KMPlayerPlay(player.get());
    // 128-frame blocks reach 1280, past the 1240 frames, so this run ends. The nonzero reduction
    // shows the kernel carries state that a restart must clear.
    const Stereo first = render(1280, 128);
    ASSERT_EQ(KMPlayerState(player.get()), KMEnded);
    ASSERT_NE(KMReduction(kernel()), 0.0f) << "the limiter should have been working";

    KMPlayerPlay(player.get());
    EXPECT_EQ(KMPlayerState(player.get()), KMPlaying);
    const Stereo second = render(1280, 128);
    EXPECT_EQ(KMPlayerState(player.get()), KMEnded);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
    // Identical output shows Play after the end reset the kernel, while the processed count keeps
    // adding up across the restart: 2 × 1240.
    EXPECT_EQ(KMProcessedFrames(kernel()), 2 * (frames + lookAhead48k));
}

TEST_F(LoadedPlayer, PauseHoldsTheCursorAndResumesWithoutReset) {
    KMPlayerPlay(player.get());
    // This reference pass uses 124-frame blocks and the resumed pass uses 100-frame blocks, so the
    // output must not depend on block size.
    const Stereo whole = render(1240, 124);

    // Stop then Play must start from the same fresh kernel as the reference pass.
    KMPlayerStop(player.get());
    KMPlayerPlay(player.get());
    Stereo resumed = render(500, 100);
    KMPlayerPause(player.get());
    const uint64_t processed = KMProcessedFrames(kernel());
    const Stereo paused = render(300, 100);
    EXPECT_EQ(KMPlayerState(player.get()), KMPaused);
    EXPECT_EQ(KMPlayerPosition(player.get()), 500u);
    EXPECT_EQ(KMProcessedFrames(kernel()), processed) << "a paused render leaves the kernel alone";
    EXPECT_EQ(paused.left, std::vector<float>(300, 0.0f));
    EXPECT_EQ(paused.right, std::vector<float>(300, 0.0f));

    KMPlayerPlay(player.get());
    // 500 + 740 = 1240, the full length, so the joined parts must equal the reference.
    const Stereo rest = render(740, 100);
    resumed.left.insert(resumed.left.end(), rest.left.begin(), rest.left.end());
    resumed.right.insert(resumed.right.end(), rest.right.begin(), rest.right.end());
    EXPECT_EQ(resumed.left, whole.left);
    EXPECT_EQ(resumed.right, whole.right);
}

TEST_F(LoadedPlayer, StopZeroesPositionAtOnceAndNextRenderIsSilent) {
    KMPlayerPlay(player.get());
    render(600);
    ASSERT_EQ(KMPlayerPosition(player.get()), 600u);
    // Stop zeroes the position on the calling thread, before any render has run.
    KMPlayerStop(player.get());
    EXPECT_EQ(KMPlayerPosition(player.get()), 0u);
    EXPECT_EQ(KMPlayerState(player.get()), KMStopped);
    const uint64_t processed = KMProcessedFrames(kernel());
    const Stereo out = render(256);
    EXPECT_EQ(out.left, std::vector<float>(256, 0.0f));
    EXPECT_EQ(KMProcessedFrames(kernel()), processed);
    EXPECT_EQ(KMPlayerPosition(player.get()), 0u);
}

TEST_F(LoadedPlayer, ZeroFrameRenderMovesNothingButNoticesARestart) {
    KMPlayerPlay(player.get());
    render(1000);
    // A zero-frame render with null buffers must neither advance nor end playback, even though all
    // 1000 source frames are read. The next 240 frames reach 1240 and end it.
    KMPlayerRender(player.get(), nullptr, nullptr, 0);
    EXPECT_EQ(KMPlayerState(player.get()), KMPlaying);
    EXPECT_EQ(KMProcessedFrames(kernel()), 1000u);
    render(240);
    EXPECT_EQ(KMPlayerState(player.get()), KMEnded);

    // The restart after a stop happens on the render thread, even in an empty render: the
    // kernel's meters are cleared, and playing again starts at the first frame.
    ASSERT_GT(KMOutputRMS(kernel()), -180.0f);
    KMPlayerStop(player.get());
    EXPECT_GT(KMOutputRMS(kernel()), -180.0f) << "a transport call never touches the kernel";
    KMPlayerRender(player.get(), nullptr, nullptr, 0);
    // The empty render carried out the pending restart, leaving the meter at -180.
    EXPECT_EQ(KMOutputRMS(kernel()), -180.0f);
    KMPlayerPlay(player.get());
    render(100);
    // Play after that restart starts at frame 0, so 100 frames give position 100.
    EXPECT_EQ(KMPlayerPosition(player.get()), 100u);
}
