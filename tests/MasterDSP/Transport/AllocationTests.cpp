// Proves that rendering allocates nothing and that a creation which runs out of memory leaves
// nothing behind, with the counting allocator armed only around the calls under test.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "KMEngine.h"
#include "TransportTestSupport.h"

using namespace kovix::test;

// The player is created and loaded before counting starts, so only transport calls and renders are
// counted. The renders cover playing past the end (6 × 512 = 3072 frames against 2000 plus the
// look-ahead), a restart, a pause, a stop and a play from stopped.
TEST(RenderAllocation, PlayerRendersWithoutAllocating) {
    KMPlayer* player = KMPlayerCreate(2000, testRate);
    ASSERT_NE(player, nullptr);
    const std::vector<float> signal = noise(0.9, 2000, 5);
    KMPlayerLoad(player, signal.data(), signal.data(), 0, 2000);
    Stereo out(4096);
    const AllocationCount counted = countAllocations([&] {
        KMPlayerPlay(player);
        for (int i = 0; i < 6; ++i) KMPlayerRender(player, out.left.data(), out.right.data(), 512);
        KMPlayerPlay(player); // after the end: restart
        KMPlayerRender(player, out.left.data(), out.right.data(), 4096);
        KMPlayerPause(player);
        KMPlayerRender(player, out.left.data(), out.right.data(), 256);
        KMPlayerStop(player);
        KMPlayerRender(player, out.left.data(), out.right.data(), 256);
        KMPlayerPlay(player);
        KMPlayerRender(player, out.left.data(), out.right.data(), 256);
    });
    EXPECT_EQ(counted.allocations, 0);
    KMPlayerDestroy(player);
}

TEST(RenderAllocation, MixerRendersWithoutAllocating) {
    // Unequal lengths make the stems run out at different times, so the renders cover finished
    // stems beside playing ones. The signal is as long as the longest stem, so every load below
    // has enough samples.
    const uint64_t lengths[] = {3000, 1200, 2500};
    KMMixer* mixer = KMMixerCreate(lengths, 3, testRate);
    ASSERT_NE(mixer, nullptr);
    const std::vector<float> signal = noise(0.9, 3000, 6);
    for (int32_t i = 0; i < 3; ++i)
        KMMixerLoad(mixer, i, signal.data(), signal.data(), 0, uint32_t(lengths[i]));
    Stereo out(4096);
    const AllocationCount counted = countAllocations([&] {
        KMMixerPlay(mixer);
        // A channel change is counted too: stem 1 at -6 dB, pan 0.5, not muted or soloed, with the
        // immediate flag set.
        KMMixerChannel(mixer, 1, -6, 0.5f, 0, 1, 1);
        // 4 × 1000 = 4000 frames passes the longest stem plus the mixer's latency, so the mix has
        // ended before the Play below.
        for (int i = 0; i < 4; ++i) KMMixerRender(mixer, out.left.data(), out.right.data(), 1000);
        KMMixerPlay(mixer); // after the end: restart
        KMMixerRender(mixer, out.left.data(), out.right.data(), 4096);
        KMMixerStop(mixer);
        KMMixerRender(mixer, out.left.data(), out.right.data(), 256);
        KMMixerPlay(mixer);
        KMMixerRender(mixer, out.left.data(), out.right.data(), 256);
    });
    EXPECT_EQ(counted.allocations, 0);
    KMMixerDestroy(mixer);
}

// Whichever allocation of a creation fails, the creator returns null and every block it took
// is given back.
TEST(CreationFailure, LeavesNothingAllocated) {
    // Both creators go through void*, so the player and the mixer share one sweep.
    struct Creator {
        const char* name;
        void* (*create)();
        void (*destroy)(void*);
    } const creators[] = {
        {"player", [] { return static_cast<void*>(KMPlayerCreate(3000, testRate)); },
         [](void* p) { KMPlayerDestroy(static_cast<KMPlayer*>(p)); }},
        {"mixer",
         [] {
             const uint64_t frames[] = {1000, 3000, 2000};
             return static_cast<void*>(KMMixerCreate(frames, 3, testRate));
         },
         [](void* p) { KMMixerDestroy(static_cast<KMMixer*>(p)); }},
    };
    for (const Creator& creator : creators) {
        void* made = nullptr;
        // An unarmed run counts the operator new calls a successful creation makes, and that count
        // bounds the sweep.
        const int total = countAllocations([&] { made = creator.create(); }).newCalls;
        ASSERT_NE(made, nullptr) << creator.name;
        creator.destroy(made);
        ASSERT_GT(total, 2) << creator.name;
        // Each pass makes allocation number failing fail. With total 5, the passes fail the 1st
        // through the 5th allocation in turn, so every allocation point of the creation is hit
        // once.
        for (int failing = 1; failing <= total; ++failing) {
            const AllocationCount count =
                countAllocations([&] { made = creator.create(); }, failing);
            EXPECT_EQ(made, nullptr) << creator.name << ", allocation " << failing;
            // liveNews counts blocks still held when the lambda returns, so 0 means everything
            // taken before the failure was freed.
            EXPECT_EQ(count.liveNews, 0) << creator.name << ", allocation " << failing;
            // Destroys anything a creator returned anyway, so one failed expectation does not leak
            // into later passes.
            if (made) creator.destroy(made);
        }
    }
}
