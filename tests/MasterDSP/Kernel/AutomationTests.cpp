/*
 * Tests the automation store and the kernel's C interface to it. A ramp cuts each block into
 * pieces of at most 32 frames, or fewer when a ramp ends sooner, and writes one value at the end
 * of each piece. Every counted write, whether from KMAutomationSet or a ramp step, raises the
 * revision by one, while KMSet and the setters never do. Each address clamps, rounds or ignores
 * what it is given, and an out-of-range address or a non-finite value is rejected without
 * counting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "AutomationStore.h"
#include "KernelTestSupport.h"

namespace kovix::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each band owns ten consecutive addresses from KMAddressBandBase, so band 3's gain is
// KMAddressBandBase + 30 + KMBandGain; field 9 of a band holds no parameter.
uint32_t bandAddress(uint32_t band, uint32_t field) {
    return KMAddressBandBase + 10 * band + field;
}

// Runs the store's piece loop over one block and records (piece, written value) steps.
struct PieceLog {
    std::vector<uint32_t> pieces;
    std::vector<std::pair<uint32_t, float>> writes;
};

// Mirrors a block loop: nextPiece is bounded by the frames still left, and advance reports each
// ramp step, which the callback counts and logs. The loop ends only if every piece is longer than
// zero.
PieceLog runBlock(dsp::AutomationStore& store, uint32_t frames) {
    PieceLog log;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t piece = store.nextPiece(frames - done);
        log.pieces.push_back(piece);
        store.advance(piece, [&](uint32_t address, float value) {
            store.countWrite(address);
            log.writes.emplace_back(address, value);
        });
        done += piece;
    }
    return log;
}

TEST(AutomationStore, RampCutsTheBlockIntoPiecesAndEndsOnItsTarget) {
    dsp::AutomationStore store;
    // Ramp 0 to 100 over 100 frames in a 256-frame block: three 32-frame pieces write 32, 64 and
    // 96, a 4-frame piece reaches 100, and the other 156 frames form one piece with no write, so
    // four writes give revision 4.
    store.startRamp(7, 0.0f, 100.0f, 100);
    const PieceLog log = runBlock(store, 256);
    EXPECT_EQ(log.pieces, (std::vector<uint32_t>{32, 32, 32, 4, 156}));
    const std::vector<std::pair<uint32_t, float>> expected = {
        {7, 32.0f}, {7, 64.0f}, {7, 96.0f}, {7, 100.0f}};
    EXPECT_EQ(log.writes, expected);
    EXPECT_EQ(store.revision(), 4u);
    // Over: the next block is one piece.
    EXPECT_EQ(runBlock(store, 256).pieces, std::vector<uint32_t>{256});
}

TEST(AutomationStore, ShortestRampDecidesThePieceAndForeignWritesCancel) {
    dsp::AutomationStore store;
    // The 10-frame ramp sets the first piece to 10; the 1000-frame ramps then cap the next piece
    // at 32, and the last 22 frames finish the 64-frame block.
    store.startRamp(1, 0.0f, 1.0f, 10);
    store.startRamp(2, 0.0f, 1.0f, 1000);
    store.startRamp(3, 0.0f, 1.0f, 1000);
    store.countWrite(3); // someone else wrote address 3: its ramp is stale
    const PieceLog log = runBlock(store, 64);
    EXPECT_EQ(log.pieces, (std::vector<uint32_t>{10, 32, 22}));
    for (const auto& write : log.writes) EXPECT_NE(write.first, 3u);
    // A reset cancels everything started before it.
    store.cancelAll();
    EXPECT_EQ(runBlock(store, 64).pieces, std::vector<uint32_t>{64});
}

TEST(Automation, AddressRulesClampRoundAndIgnore) {
    struct Case {
        uint32_t address;
        float value;
        float stored;
    };
    // Each case is stored value after one write. Enabled switches at 0.5, kind rounds half away
    // from zero and clamps to 0..3 (so 2.5 gives 3), sections 1..4 and band count 1..16. Addresses
    // 50 and 299 store nothing yet still count a write.
    const Case cases[] = {
        {KMInputGain, 30.0f, 24.0f},
        {KMRatio, 10.0f, 6.0f},
        {KMCeiling, -20.0f, -12.0f},
        {KMBypass, 0.25f, 0.25f},
        {bandAddress(0, KMBandFrequency), 5.0f, 20.0f},
        {bandAddress(15, KMBandFrequency), 1e6f, 20000.0f},
        {bandAddress(3, KMBandGain), -30.0f, -18.0f},
        {bandAddress(3, KMBandQ), 0.0f, 0.2f},
        {bandAddress(2, KMBandEnabled), 0.49f, 0.0f},
        {bandAddress(2, KMBandEnabled), 0.5f, 1.0f},
        {bandAddress(4, KMBandKind), 2.5f, 3.0f}, // half away from zero
        {bandAddress(4, KMBandKind), 1.49f, 1.0f},
        {bandAddress(4, KMBandKind), -7.0f, 0.0f},
        {bandAddress(4, KMBandKind), 3e38f, 3.0f},
        {bandAddress(5, KMBandSections), 0.2f, 1.0f},
        {bandAddress(5, KMBandSections), 3.5f, 4.0f},
        {bandAddress(6, KMBandDynamic), 0.7f, 1.0f},
        {bandAddress(6, KMBandThreshold), -70.0f, -60.0f},
        {bandAddress(6, KMBandMaxReduction), 30.0f, 18.0f},
        {KMAddressWidth, 250.0f, 200.0f},
        {KMAddressTruePeak, 0.2f, 0.0f},
        {KMAddressBandCount, 0.4f, 1.0f},
        {KMAddressBandCount, 9.5f, 10.0f},
        {KMAddressBandCount, 40.0f, 16.0f},
        {KMAddressRole, 0.5f, 1.0f},
        {KMAddressAttack, 0.0f, 0.1f},
        {KMAddressRelease, 5000.0f, 2000.0f},
        // Addresses without a parameter store nothing and read 0.
        {50, 3.0f, 0.0f},
        {bandAddress(0, 9), 3.0f, 0.0f},
        {299, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // A fresh kernel for each case, so the revision check is always before + 1 and no earlier
        // clamp lingers.
        auto kernel = makeKernel();
        const uint64_t before = KMAutomationRevision(kernel.get());
        KMAutomationSet(kernel.get(), c.address, c.value);
        EXPECT_EQ(KMAutomationGet(kernel.get(), c.address), c.stored)
            << c.address << " " << c.value;
        EXPECT_EQ(KMAutomationRevision(kernel.get()), before + 1) << c.address;
    }
}

TEST(Automation, DefaultsAndRejectedWrites) {
    auto kernel = makeKernel();
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(0, KMBandSections)), 2.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(5, KMBandFrequency)), 12000.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(6, KMBandEnabled)), 0.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), KMThreshold), -18.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), KMAddressBandCount), 6.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), KMAddressRelease), 100.0f);
    // 306 lies outside the address range; unlike 299 it reads 0 and, below, refuses writes.
    EXPECT_EQ(KMAutomationGet(kernel.get(), 306), 0.0f);
    // Rejected: address out of range, non-finite value. No counter moves.
    KMAutomationSet(kernel.get(), 306, 1.0f);
    KMAutomationSet(kernel.get(), KMInputGain, kNaN);
    KMAutomationSet(kernel.get(), KMInputGain, kInf);
    KMAutomationRamp(kernel.get(), KMInputGain, kNaN, 100);
    // None of the four rejected calls counted, and input gain kept its default of 0.
    EXPECT_EQ(KMAutomationRevision(kernel.get()), 0u);
    EXPECT_EQ(KMGet(kernel.get(), KMInputGain), 0.0f);
    // KMSet clamps, ignores bad input and never counts.
    KMSet(kernel.get(), KMRatio, 10.0f);
    KMSet(kernel.get(), 9, 1.0f);
    KMSet(kernel.get(), KMThreshold, kNaN);
    EXPECT_EQ(KMGet(kernel.get(), KMRatio), 6.0f);
    EXPECT_EQ(KMGet(kernel.get(), KMThreshold), -18.0f);
    EXPECT_EQ(KMGet(kernel.get(), 9), 0.0f);
    EXPECT_EQ(KMAutomationRevision(kernel.get()), 0u);
}

// Through KMProcess: the ramp steps once per piece; a set between blocks cancels it.
TEST(Automation, RampsAdvanceInsideKMProcessAndASetCancelsThem) {
    auto kernel = makeKernel();
    Stereo block(256);
    KMAutomationRamp(kernel.get(), KMMakeup, 10.0f, 1000);
    KMProcess(kernel.get(), block.left.data(), block.right.data(), 256);
    // The ramp starts from 0, so 256 of its 1000 frames give 10 × 256 / 1000 = 2.56 dB.
    EXPECT_FLOAT_EQ(KMGet(kernel.get(), KMMakeup), 10.0f * 256.0f / 1000.0f);
    EXPECT_EQ(KMAutomationRevision(kernel.get()), 8u); // eight 32-frame pieces

    // The set counts once (revision 9), and the cancelled ramp writes nothing in the next block.
    KMAutomationSet(kernel.get(), KMMakeup, -3.0f);
    KMProcess(kernel.get(), block.left.data(), block.right.data(), 256);
    EXPECT_EQ(KMGet(kernel.get(), KMMakeup), -3.0f);
    EXPECT_EQ(KMAutomationRevision(kernel.get()), 9u);

    // KMSet neither cancels a ramp nor counts; the ramp overrides it at its next step.
    KMAutomationRamp(kernel.get(), KMMix, 0.0f, 64);
    // Ramp to 0 over 64 frames takes two 32-frame pieces: both overwrite the KMSet value and
    // count, 9 + 2 = 11.
    KMSet(kernel.get(), KMMix, 50.0f);
    KMProcess(kernel.get(), block.left.data(), block.right.data(), 256);
    EXPECT_EQ(KMGet(kernel.get(), KMMix), 0.0f);
    EXPECT_EQ(KMAutomationRevision(kernel.get()), 11u);

    // A zero-frame ramp is a set; KMReset cancels a running ramp.
    KMAutomationRamp(kernel.get(), KMAddressWidth, 150.0f, 0);
    EXPECT_EQ(KMAutomationGet(kernel.get(), KMAddressWidth), 150.0f);
    KMAutomationRamp(kernel.get(), KMAddressWidth, 50.0f, 1000);
    KMReset(kernel.get());
    KMProcess(kernel.get(), block.left.data(), block.right.data(), 256);
    EXPECT_EQ(KMAutomationGet(kernel.get(), KMAddressWidth), 150.0f);
}

TEST(Automation, SettersIgnoreBadArgumentsAndClamp) {
    auto kernel = makeKernel();
    // A NaN threshold drops the whole call, so band 0 stays static. Band 16 is past the last band
    // and is ignored; -90 and 40 then clamp to -60 and 18.
    KMSetDynamicEQ(kernel.get(), 0, 1, kNaN, 6.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(0, KMBandDynamic)), 0.0f);
    KMSetDynamicEQ(kernel.get(), 16, 1, -10.0f, 6.0f);
    KMSetDynamicEQ(kernel.get(), 1, 1, -90.0f, 40.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(1, KMBandThreshold)), -60.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(1, KMBandMaxReduction)), 18.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(1, KMBandDynamic)), 1.0f);

    KMSetMasterOptions(kernel.get(), 0, 1, kNaN);
    EXPECT_EQ(KMAutomationGet(kernel.get(), KMAddressTruePeak), 0.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), KMAddressWidth), 100.0f);

    // Kind 9 clamps to 3 and zero sections to 1.
    KMSetEQShape(kernel.get(), 2, 9, 0);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(2, KMBandKind)), 3.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(2, KMBandSections)), 1.0f);
    // An infinite Q drops the whole call: band 3 keeps its 2000 Hz default. With Q 100 the call
    // goes through and each value clamps, 5 Hz to 20, 40 dB to 18, Q to 12.
    KMSetEQBand(kernel.get(), 3, 1, 5.0f, 40.0f, kInf);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(3, KMBandFrequency)), 2000.0f);
    KMSetEQBand(kernel.get(), 3, 1, 5.0f, 40.0f, 100.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(3, KMBandFrequency)), 20.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(3, KMBandGain)), 18.0f);
    EXPECT_EQ(KMAutomationGet(kernel.get(), bandAddress(3, KMBandQ)), 12.0f);
    // None of the setters above counted a write.
    EXPECT_EQ(KMAutomationRevision(kernel.get()), 0u);

    // Three channels leave the count at 2, while one channel is taken.
    KMConfigureChannels(kernel.get(), 3);
    EXPECT_EQ(KMGetAnalysis(kernel.get()).channelCount, 2u);
    KMConfigureChannels(kernel.get(), 1);
    EXPECT_EQ(KMGetAnalysis(kernel.get()).channelCount, 1u);
}

} // namespace
} // namespace kovix::test
