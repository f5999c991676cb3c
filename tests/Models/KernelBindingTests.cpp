// The binding through a real engine kernel: DSPBox, the apply functions and the automation map
// read back from the engine's store.
#include "AutomationMap.h"
#include "DSPBox.h"
#include "KernelBinding.h"
#include "MasterError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace kovix::models {
namespace {

// Band fields sit in blocks of ten from address 100, so band b field f lives at 100 + 10b + f. For
// example, band 2 field 3 is 123. The last slot these tests touch, band 15 field 8, is 258, which
// keeps every band address below 302, where the tests read the point count.
std::uint32_t bandAddress(std::uint32_t band, std::uint32_t field) {
    return 100 + 10 * band + field;
}

// Returns a reader that fetches each address straight from the engine store. readAutomation then
// sees what the engine actually holds, not the session's own map. The lambda copies only the
// handle, so the box must outlive the reader.
AutomationReader storeOf(const DSPBox& box) {
    return
        [kernel = box.handle()](std::uint32_t address) { return KMAutomationGet(kernel, address); };
}

// n points with distinct values inside the engine's ranges, exact in 32-bit floats.
std::vector<EQBand> distinctBands(std::size_t n) {
    std::vector<EQBand> bands;
    for (std::size_t i = 0; i < n; ++i) {
        // The index becomes a double so each field is a small multiple of 0.25 or 0.5. Such values
        // are exact in 32-bit floats. For example, i = 4 gives 1100 Hz, gain -7, q 1.5, threshold
        // -36 and maxReduction 3.
        const double step = static_cast<double>(i);
        EQBand b(100 + 250 * step);
        b.gain = -9 + step * 0.5;
        b.q = 0.5 + step * 0.25;
        // Every third point (i = 2, 5, 8, …) is disabled, so the lists always include disabled
        // points.
        b.enabled = i % 3 != 2;
        // The kind cycles through the first four entries of allFilterKinds. The sections cycle
        // through 1 to 4 alongside it.
        b.kind = allFilterKinds[i % 4];
        b.sections = 1 + static_cast<std::int64_t>(i % 4);
        // The flag is only set on enabled bells, the only points whose flag the engine keeps (see
        // DynamicFlagReachesTheEngineOnlyForEnabledBells). That lets a read-back match these
        // points unchanged.
        b.dynamic = b.kind == FilterKind::bell && b.enabled;
        b.threshold = -40 + step;
        b.maxReduction = 1 + step * 0.5;
        bands.push_back(b);
    }
    return bands;
}

// Each rate below must make the constructor throw a MasterError of kind allocation. The rates just
// outside 8000 and 384000, zero, a negative value, NaN and infinity are all rejected.
TEST(DSPBoxCreation, RatesOutsideTheEngineRangeFailWithTheAllocationError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double rate : {4000.0, 7999.0, 384001.0, 0.0, -48000.0, nan, inf}) {
        try {
            DSPBox box(rate);
            // This is reached only if the constructor returned, meaning the rate was wrongly
            // accepted.
            ADD_FAILURE() << "created at " << rate;
        } catch (const MasterError& error) {
            EXPECT_EQ(error.kind(), MasterError::Kind::allocation) << rate;
        }
    }
    // The bounds themselves construct, so the accepted range is inclusive. The box also reports
    // the exact rate it was given.
    for (double rate : {8000.0, 48000.0, 384000.0}) {
        const auto box = std::make_shared<DSPBox>(rate);
        EXPECT_EQ(box->sampleRate(), rate);
        EXPECT_NE(box->handle(), nullptr);
    }
}

TEST(DSPBoxApply, SetsTheNineChainValuesThroughTheEngineClamps) {
    DSPBox box(48000);
    // The values are in chain order: input, low, high, threshold, ratio, makeup, ceiling, mix,
    // bypass. Only the ratio and the mix are out of range.
    Settings settings{3, -2, 4, -30, 50, 2.5f, -0.5f, 250, 0.7f};
    box.apply(settings);
    // The engine clamps the ratio of 50 to 6 and the mix of 250 to 100. The other seven values
    // read back exactly as given.
    const float expected[] = {3, -2, 4, -30, 6, 2.5f, -0.5f, 100, 0.7f};
    for (std::uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(KMGet(box.handle(), i), expected[i]) << "chain value " << i;
}

// For every band count: what applyEQ leaves in the engine reads back as the list cut to 1..16
// points, and the engine's band slots agree with automationValues (filler slots included).
TEST(ApplyEQ, BandCountsAndFillerSlotsAgreeWithTheMap) {
    // The counts cover an empty list, the six default points, a full list and one beyond the
    // engine's sixteen slots.
    for (std::size_t count : {0u, 6u, 16u, 20u}) {
        SCOPED_TRACE("points: " + std::to_string(count));
        DSPBox box(48000);
        // Every slot is filled with different values first. Any slot that applyEQ fails to
        // overwrite with filler would then differ from the map.
        applyEQ(distinctBands(16), box.handle()); // dirty every slot first
        Session session;
        session.eq = count == 6 ? EQBand::defaults() : distinctBands(count);
        applyEQ(session.eq, box.handle());

        const AutomationValues map = automationValues(session);
        // Address 302 holds the point count. The map keeps the raw count (0 or 20), while the
        // engine stores it clamped to 1..16.
        EXPECT_EQ(map.at(302), static_cast<float>(count));
        EXPECT_EQ(KMAutomationGet(box.handle(), 302), std::clamp<float>(count, 1, 16));
        for (std::uint32_t band = 0; band < 16; ++band) {
            for (std::uint32_t field = 0; field < 9; ++field) {
                const std::uint32_t address = bandAddress(band, field);
                // This skips the dynamic field, because the map keeps the session flag as set.
                if (field == KMBandDynamic)
                    continue; // the engine's flag also depends on kind and enabled
                EXPECT_EQ(KMAutomationGet(box.handle(), address), map.at(address)) << address;
            }
        }

        Session readBack;
        readAutomation(readBack, storeOf(box));
        std::vector<EQBand> expected = session.eq;
        // An empty list reads back as one slot filler. A list over sixteen is cut to its first
        // sixteen points; resize only shrinks here, so EQBand(0) is never added.
        if (expected.empty()) expected.push_back(EQBand::slotFiller());
        if (expected.size() > 16) expected.resize(16, EQBand(0));
        for (EQBand& point : expected)
            point.dynamic = point.dynamic && point.enabled && point.kind == FilterKind::bell;
        EXPECT_EQ(readBack.eq, expected);
    }
}

TEST(ApplyEQ, DynamicFlagReachesTheEngineOnlyForEnabledBells) {
    DSPBox box(48000);
    Session session;
    // The four points differ in one way each: an enabled bell, a disabled bell, a high-pass and a
    // notch. All four set the dynamic flag.
    session.eq = {EQBand(100), EQBand(200), EQBand(300), EQBand(400)};
    for (EQBand& point : session.eq) point.dynamic = true;
    session.eq[1].enabled = false;
    session.eq[2].kind = FilterKind::highPass;
    session.eq[3].kind = FilterKind::notch;
    applyEQ(session.eq, box.handle());
    const AutomationValues map = automationValues(session);
    // The map writes 1 for all four flags, but the engine keeps only the first.
    const float engine[] = {1, 0, 0, 0};
    for (std::uint32_t band = 0; band < 4; ++band) {
        EXPECT_EQ(map.at(bandAddress(band, KMBandDynamic)), 1) << band;
        EXPECT_EQ(KMAutomationGet(box.handle(), bandAddress(band, KMBandDynamic)), engine[band])
            << band;
    }
}

TEST(ApplySoundAndDynamics, ReachTheStoreWithItsClamps) {
    DSPBox box(44100);
    // A width of 150 is inside the engine range and is stored unchanged.
    applySound(SoundSettings{false, 150}, box.handle());
    EXPECT_EQ(KMAutomationGet(box.handle(), KMAddressTruePeak), 0);
    EXPECT_EQ(KMAutomationGet(box.handle(), KMAddressWidth), 150);
    applySound(SoundSettings{true, 300}, box.handle(), true);
    EXPECT_EQ(KMAutomationGet(box.handle(), KMAddressTruePeak), 1);
    // A width of 300 is stored as 200, the upper clamp.
    EXPECT_EQ(KMAutomationGet(box.handle(), KMAddressWidth), 200);

    applyDynamics(DynamicsSettings{25, 700}, box.handle());
    EXPECT_EQ(KMAutomationGet(box.handle(), KMAddressAttack), 25);
    EXPECT_EQ(KMAutomationGet(box.handle(), KMAddressRelease), 700);
    applyDynamics(DynamicsSettings{500, 5}, box.handle());
    // An attack of 500 clamps to 200 and a release of 5 clamps to 10. The earlier 25 and 700 sit
    // inside both ranges.
    EXPECT_EQ(KMAutomationGet(box.handle(), KMAddressAttack), 200);
    EXPECT_EQ(KMAutomationGet(box.handle(), KMAddressRelease), 10);
}

// What the plug-in does: every address of the map into the store, then the session back out.
TEST(AutomationThroughTheStore, SessionSurvivesTheEngineRoundTrip) {
    for (std::size_t count : {0u, 6u, 16u, 20u}) {
        SCOPED_TRACE("points: " + std::to_string(count));
        Session session;
        session.settings = {2, -3, 1.5f, -24, 3, 1, -0.5f, 80, 0};
        session.sound = {false, 120};
        session.dynamics = {4, 250};
        session.pluginRole = PluginRole::stem;
        session.eq = distinctBands(count);
        DSPBox box(48000);
        const AutomationValues map = automationValues(session);
        // Every address is written straight into the store, bypassing the apply functions, as a
        // host restoring automation would.
        for (std::uint32_t address : AutomationValues::addresses())
            KMAutomationSet(box.handle(), address, map.at(address));

        Session readBack;
        readAutomation(readBack, storeOf(box));
        Session expected = session;
        // Only the eq list changes on the way through, and it follows the same filler and
        // sixteen-point rules as in ApplyEQ.
        if (expected.eq.empty()) expected.eq.push_back(EQBand::slotFiller());
        if (expected.eq.size() > 16) expected.eq.resize(16, EQBand(0));
        EXPECT_EQ(readBack, expected);
        // The maps of the read-back and expected sessions also match, so nothing the map writes is
        // lost by readAutomation.
        EXPECT_EQ(automationValues(readBack), automationValues(expected));
    }
}

TEST(AutomationThroughTheStore, RoundingRulesOfStoreAndReader) {
    DSPBox box(48000);
    // Address 302 is given a count of 2.5, which must read back as three points.
    KMAutomationSet(box.handle(), 302, 2.5f);
    KMAutomationSet(box.handle(), bandAddress(0, KMBandKind), 2.5f);
    KMAutomationSet(box.handle(), bandAddress(1, KMBandKind), -1);
    KMAutomationSet(box.handle(), bandAddress(2, KMBandSections), 2.5f);
    KMAutomationSet(box.handle(), bandAddress(1, KMBandGain), 25);
    // A role value of 0.5 reads as stem, while 0.49 below reads as master.
    KMAutomationSet(box.handle(), KMAddressRole, 0.5f);
    Session s;
    readAutomation(s, storeOf(box));
    // For the same cut-off, 2.5 for the kind reads as notch and -1 as bell. Sections of 2.5 read
    // as 3, and a gain of 25 comes back as 18.
    ASSERT_EQ(s.eq.size(), 3u);
    EXPECT_EQ(s.eq[0].kind, FilterKind::notch);
    EXPECT_EQ(s.eq[1].kind, FilterKind::bell);
    EXPECT_EQ(s.eq[2].sections, 3);
    EXPECT_EQ(s.eq[1].gain, 18);
    EXPECT_EQ(s.pluginRole, PluginRole::stem);
    KMAutomationSet(box.handle(), 302, 0.4f);
    KMAutomationSet(box.handle(), KMAddressRole, 0.49f);
    readAutomation(s, storeOf(box));
    // A count of 0.4 still yields one point, because a list never reads back empty.
    EXPECT_EQ(s.eq.size(), 1u);
    EXPECT_EQ(s.pluginRole, PluginRole::master);
}

TEST(KernelReaders, FixedLengthsWhateverTheState) {
    DSPBox box(48000);
    const auto quietSpectrum = readSpectrum(box.handle());
    // A kernel that has processed nothing reports no spectrum level above 0 and no dynamic EQ
    // reduction.
    for (float level : quietSpectrum) EXPECT_LE(level, 0);
    for (float reduction : readDynamicEQ(box.handle())) EXPECT_EQ(reduction, 0);

    // A loud 1 kHz tone lifts some spectrum bands above the floor.
    std::vector<float> left(48000), right(48000);
    // This builds one second of a 1 kHz sine at half amplitude, identical on both channels, at the
    // box's 48 kHz rate.
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * i / 48000.0));
    KMProcess(box.handle(), left.data(), right.data(), static_cast<std::uint32_t>(left.size()));
    const auto spectrum = readSpectrum(box.handle());
    EXPECT_GT(*std::max_element(spectrum.begin(), spectrum.end()), -60);
    // The dynamic EQ reading is sixteen values long whatever the engine has processed.
    EXPECT_EQ(readDynamicEQ(box.handle()).size(), 16u);
}

// Control calls from one thread while another processes: the binding must use only the
// engine's per-value writes (ThreadSanitizer runs this).
TEST(KernelBindingConcurrency, ApplyWhileTheKernelProcesses) {
    DSPBox box(48000);
    std::atomic<bool> running{true};
    std::thread audio([&] {
        std::vector<float> left(256, 0.25f), right(256, -0.25f);
        // A relaxed flag is enough here: it only has to stop the loop eventually, and join below
        // orders everything after it.
        while (running.load(std::memory_order_relaxed))
            KMProcess(box.handle(), left.data(), right.data(), 256);
    });
    Session session;
    for (int round = 0; round < 200; ++round) {
        session.settings.input = static_cast<float>(round % 12);
        // round % 17 walks the point count through 0 to 16, so the loop exercises empty, partial
        // and full lists.
        session.eq = distinctBands(static_cast<std::size_t>(round % 17));
        session.sound.width = round % 200;
        session.dynamics.attack = 1 + round % 50;
        box.apply(session.settings);
        applyEQ(session.eq, box.handle());
        applySound(session.sound, box.handle());
        applyDynamics(session.dynamics, box.handle());
        readSpectrum(box.handle());
        readDynamicEQ(box.handle());
    }
    running.store(false, std::memory_order_relaxed);
    audio.join();
    // The read-back starts as a copy of the session, so any field readAutomation leaves untouched
    // compares equal.
    Session readBack = session;
    readAutomation(readBack, storeOf(box));
    EXPECT_EQ(readBack.settings, session.settings);
    EXPECT_EQ(readBack.sound, session.sound);
    EXPECT_EQ(readBack.dynamics, session.dynamics);
    // An empty list still reads back as one filler point, hence the minimum of 1.
    EXPECT_EQ(readBack.eq.size(), std::max<std::size_t>(1, session.eq.size()));
}

} // namespace
} // namespace kovix::models
