// The unit's parameter tree against the host-visible parameter table it must present, and the
// engine's store behind it (which clamps, while the tree keeps no value).
#include "AudioUnitTestSupport.h"
#include "ParameterTable.h"

#include <cmath>
#include <limits>
#include <string>

namespace kovix::audiounit::test {
namespace {

using platform::ParameterUnit;
// Every row's flags start from both of these bits; continuous parameters add ramp, while switches
// and choices (bypass, band active, filter kind, slope steps, dynamic, true peak, band count,
// role) leave it out.
constexpr std::uint32_t readWrite = (1u << 30) | (1u << 31);
constexpr std::uint32_t ramp = 1u << 25;

// One row of the table a host must see; valueStrings stays empty except where an indexed parameter
// names its choices, and initial is the value a new session puts in the engine's store.
struct Expected {
    std::string identifier;
    std::string name;
    std::uint64_t address;
    ParameterUnit unit;
    float minimum;
    float maximum;
    std::uint32_t flags;
    std::vector<std::string> valueStrings;
    float initial;
};

// The table a host must see, written out from the effect's documentation of its parameters.
std::vector<Expected> expectedParameters() {
    // Nine global controls at addresses 0 to 8, then nine rows for each of 16 bands, then six
    // options: 9 + 144 + 6 = 159, the count the first test asserts.
    std::vector<Expected> rows = {
        {"input", "Eingang", 0, ParameterUnit::decibels, -24, 24, readWrite | ramp, {}, 0},
        {"low", "Bass", 1, ParameterUnit::decibels, -9, 9, readWrite | ramp, {}, 0},
        {"high", "Höhen", 2, ParameterUnit::decibels, -9, 9, readWrite | ramp, {}, 0},
        {"threshold", "Schwelle", 3, ParameterUnit::decibels, -48, 0, readWrite | ramp, {}, -18},
        {"ratio", "Verhältnis", 4, ParameterUnit::ratio, 1, 6, readWrite | ramp, {}, 1.5f},
        {"makeup", "Ausgang", 5, ParameterUnit::decibels, -24, 24, readWrite | ramp, {}, 0},
        {"ceiling", "Peak-Grenze", 6, ParameterUnit::decibels, -12, 0, readWrite | ramp, {}, -1},
        {"mix", "Bearbeitung", 7, ParameterUnit::percent, 0, 100, readWrite | ramp, {}, 100},
        {"bypass", "Original", 8, ParameterUnit::boolean, 0, 1, readWrite, {}, 0},
    };
    // Bands 1 to 6 start enabled at these frequencies; bands 7 to 16 start disabled at 1000 Hz.
    const float frequencies[6] = {80, 250, 750, 2000, 6000, 12000};
    const std::vector<std::string> kinds = {"Glocke", "Tiefenschnitt", "Höhenschnitt",
                                            "Kerbfilter"};
    for (int band = 1; band <= 16; ++band) {
        const std::string id = "eq" + std::to_string(band) + "_";
        const std::string name = "EQ " + std::to_string(band) + " · ";
        // Each band spans base to base + 8, so the tenth slot of every band stays empty. Band 2
        // gives base 110 and band 16 gives 250 to 258, which is why 109 and 259 must be absent.
        const std::uint64_t base = 100 + 10 * (band - 1);
        const bool preset = band <= 6;
        rows.push_back({id + "0",
                        name + "Frequenz",
                        base,
                        ParameterUnit::hertz,
                        20,
                        20000,
                        readWrite | ramp,
                        {},
                        preset ? frequencies[band - 1] : 1000});
        rows.push_back({id + "1",
                        name + "Pegel",
                        base + 1,
                        ParameterUnit::decibels,
                        -18,
                        18,
                        readWrite | ramp,
                        {},
                        0});
        rows.push_back({id + "2",
                        name + "Breite Q",
                        base + 2,
                        ParameterUnit::generic,
                        0.2f,
                        12,
                        readWrite | ramp,
                        {},
                        1});
        rows.push_back({id + "3",
                        name + "Aktiv",
                        base + 3,
                        ParameterUnit::boolean,
                        0,
                        1,
                        readWrite,
                        {},
                        preset ? 1.0f : 0.0f});
        // Only the filter kind has named choices, one per index 0 to 3.
        rows.push_back({id + "4", name + "Filtertyp", base + 4, ParameterUnit::indexed, 0, 3,
                        readWrite, kinds, 0});
        rows.push_back({id + "5",
                        name + "Steilheit Stufen",
                        base + 5,
                        ParameterUnit::indexed,
                        1,
                        4,
                        readWrite,
                        {},
                        2});
        rows.push_back({id + "6",
                        name + "Dynamisch",
                        base + 6,
                        ParameterUnit::boolean,
                        0,
                        1,
                        readWrite,
                        {},
                        0});
        rows.push_back({id + "7",
                        name + "Dynamik-Schwelle",
                        base + 7,
                        ParameterUnit::decibels,
                        -60,
                        0,
                        readWrite | ramp,
                        {},
                        -24});
        rows.push_back({id + "8",
                        name + "Max. Absenkung",
                        base + 8,
                        ParameterUnit::decibels,
                        0,
                        18,
                        readWrite | ramp,
                        {},
                        6});
    }
    // The options sit at 300 to 305, after the last band at 258, leaving 299 and 306 unused.
    const std::vector<Expected> options = {
        {"stereoWidth",
         "Stereo-Breite",
         300,
         ParameterUnit::percent,
         0,
         200,
         readWrite | ramp,
         {},
         100},
        {"truePeak", "True-Peak-Begrenzung", 301, ParameterUnit::boolean, 0, 1, readWrite, {}, 1},
        {"eqCount", "EQ-Punktzahl", 302, ParameterUnit::indexed, 1, 16, readWrite, {}, 6},
        {"pluginRole",
         "Betriebsart: Master / Stem",
         303,
         ParameterUnit::indexed,
         0,
         1,
         readWrite,
         {"Master / Gesamtsumme", "Stem / Einzelspur"},
         0},
        {"compressorAttack",
         "Kompressor-Reaktionszeit",
         304,
         ParameterUnit::milliseconds,
         0.1f,
         200,
         readWrite | ramp,
         {},
         10},
        {"compressorRelease",
         "Kompressor-Erholungszeit",
         305,
         ParameterUnit::milliseconds,
         10,
         2000,
         readWrite | ramp,
         {},
         100},
    };
    rows.insert(rows.end(), options.begin(), options.end());
    return rows;
}

// Walks the tree and the table row by row, so a parameter in the wrong position fails here even if
// all of its fields are right.
TEST(ParameterTree, PresentsAllParametersInTreeOrderWithNewSessionValues) {
    UnitFixture fixture;
    const auto tree = fixture.unit->parameterTree();
    const auto parameters = tree->allParameters();
    const auto expected = expectedParameters();
    // Each count is asserted before the loop indexes all three sequences with one index, so a
    // short list stops the test instead of reading out of range.
    ASSERT_EQ(parameters.size(), 159u);
    ASSERT_EQ(expected.size(), 159u);
    const auto table = parameterDescriptions();
    ASSERT_EQ(table.size(), 159u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& want = expected[i];
        const auto& p = *parameters[i];
        SCOPED_TRACE(want.identifier);
        EXPECT_EQ(p.identifier(), want.identifier);
        EXPECT_EQ(p.displayName(), want.name);
        EXPECT_EQ(p.address(), want.address);
        EXPECT_EQ(p.unit(), want.unit);
        EXPECT_EQ(p.minValue(), want.minimum); // 0.2f: the float nearest to 0.2
        EXPECT_EQ(p.maxValue(), want.maximum);
        EXPECT_EQ(p.flags(), want.flags);
        EXPECT_EQ(p.valueStrings(), want.valueStrings);
        EXPECT_EQ(p.value(), want.initial); // read from the engine's store
        // The table an adapter reads is the tree's own.
        EXPECT_EQ(table[i].spec.identifier, want.identifier);
        // The initial value is checked twice, in the store and in the table, so the two cannot
        // drift apart.
        EXPECT_EQ(table[i].initialValue, want.initial);
    }
    // One address from each gap: after the globals, the tenth slot of bands 1 and 16, and either
    // side of the options. A lookup there yields null, not a neighbouring parameter.
    for (std::uint64_t missing : {9, 109, 259, 299, 306})
        EXPECT_EQ(tree->parameter(missing), nullptr) << missing;
    // The last band's last row and the second band's first row pin the base arithmetic at both
    // ends.
    EXPECT_EQ(tree->parameter(258)->identifier(), "eq16_8");
    EXPECT_EQ(tree->parameter(110)->identifier(), "eq2_0");
    EXPECT_EQ(parameterDescription(258)->spec.displayName, "EQ 16 · Max. Absenkung");
    EXPECT_EQ(parameterDescription(109), nullptr);
}

// The tree holds no values of its own, so each read here shows what the store did with the write.
TEST(ParameterTree, WritesAreClampedByTheEngineStoreToTheTreeRange) {
    UnitFixture fixture;
    const auto tree = fixture.unit->parameterTree();
    // Every parameter's range is the store's: beyond either end reads back as that end.
    for (const auto& p : tree->allParameters()) {
        SCOPED_TRACE(p->identifier());
        // A margin of 1000 lies beyond every range in the table, the 20000 Hz frequency maximum
        // included, so each write is really out of range.
        p->setValue(p->maxValue() + 1000);
        EXPECT_EQ(p->value(), p->maxValue());
        p->setValue(p->minValue() - 1000);
        EXPECT_EQ(p->value(), p->minValue());
    }
    struct Case {
        std::uint64_t address;
        float written;
        float stored;
    };
    // Switches and choices are rounded and then clamped: 2.5 becomes filter kind 3, and 0.4 rounds
    // to 0 before the band count's minimum raises it to 1. The release at 305 is continuous, so
    // 15.5 is stored as written.
    const Case cases[] = {
        {101, 25, 18},   // band 1 gain
        {104, 2.5f, 3},  // filter kind, rounded half away from zero
        {302, 0.4f, 1},  // band count at least 1
        {303, 0.5f, 1},  // role: Stem from 0.5
        {163, 0.49f, 0}, // band 7 enabled: below 0.5 is off
        {305, 15.5f, 15.5f},
    };
    for (const auto& c : cases) {
        const auto* p = tree->parameter(c.address);
        p->setValue(c.written);
        EXPECT_EQ(p->value(), c.stored) << c.address;
    }
    // A non-finite write is ignored by the store.
    tree->parameter(0)->setValue(3);
    // The earlier 3 must survive the NaN write, which shows that the store skips the NaN rather
    // than clamping it to an end.
    tree->parameter(0)->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(tree->parameter(0)->value(), 3);
}

TEST(ParameterTree, KeepsItsOwnTreeAndStopsReachingTheEngineOnceTheUnitIsGone) {
    UnitFixture fixture;
    const auto tree = fixture.unit->parameterTree();
    // A replacement tree, here an empty one, is ignored: the unit keeps presenting its own tree.
    fixture.unit->setParameterTree(
        std::make_shared<platform::ParameterTree>(std::vector<platform::ParameterSpec>{}));
    EXPECT_EQ(fixture.unit->parameterTree(), tree);
    EXPECT_EQ(fixture.unit->channelCapabilities(), (std::vector<int>{1, 1, 2, 2}));
    EXPECT_TRUE(fixture.unit->canProcessInPlace());

    // One write adds exactly one to the revision, the same count the gesture tests depend on.
    const auto revision = fixture.unit->parameterRevision();
    tree->parameter(300)->setValue(150);
    EXPECT_EQ(fixture.unit->parameterRevision(), revision + 1);
    EXPECT_EQ(tree->parameter(300)->value(), 150);

    // The test still holds a shared pointer to the tree, which outlives the unit. Afterwards the
    // write is dropped, and the read gives 0, neither the 150 written before nor the initial 100.
    fixture.unit.reset();
    tree->parameter(300)->setValue(20); // dropped
    EXPECT_EQ(tree->parameter(300)->value(), 0);
}

} // namespace
} // namespace kovix::audiounit::test
