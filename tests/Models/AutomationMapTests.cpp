// The automation address map as a pure function of a session, and its reader.
#include "AutomationMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

namespace kovix::models {
namespace {

// Band addresses start at 100, ten apart per band, with the field index added. Field 6 of band 1
// is 116, and field 8 of band 15 is 258, the last band address. Field 9 of any band stays
// unmapped.
std::uint32_t bandAddress(std::uint32_t band, std::uint32_t field) {
    return 100 + 10 * band + field;
}

// Checks all nine mapped fields of one band. The flags must read exactly 1 or 0, the kind must
// read its code() value, and every other field must read its float conversion.
void expectBandAt(const AutomationValues& table, std::uint32_t band, const EQBand& point) {
    SCOPED_TRACE("band " + std::to_string(band));
    EXPECT_EQ(table.at(bandAddress(band, 0)), static_cast<float>(point.frequency));
    EXPECT_EQ(table.at(bandAddress(band, 1)), static_cast<float>(point.gain));
    EXPECT_EQ(table.at(bandAddress(band, 2)), static_cast<float>(point.q));
    EXPECT_EQ(table.at(bandAddress(band, 3)), point.enabled ? 1.0f : 0.0f);
    EXPECT_EQ(table.at(bandAddress(band, 4)), static_cast<float>(code(point.kind)));
    EXPECT_EQ(table.at(bandAddress(band, 5)), static_cast<float>(point.sections));
    EXPECT_EQ(table.at(bandAddress(band, 6)), point.dynamic ? 1.0f : 0.0f);
    EXPECT_EQ(table.at(bandAddress(band, 7)), static_cast<float>(point.threshold));
    EXPECT_EQ(table.at(bandAddress(band, 8)), static_cast<float>(point.maxReduction));
}

// Nine chain addresses (0–8), 16 bands of 9 fields (100–258) and six trailing addresses (300–305)
// make 159. That puts 100 at index 9 and 258 at index 152. The unmapped probes sit in each gap:
// after the chain, before the bands, a band's tenth field, after the last band, before and after
// the trailing block, and far out.
TEST(AutomationAddresses, TheHundredAndFiftyNineParameterAddresses) {
    const auto& addresses = AutomationValues::addresses();
    EXPECT_EQ(addresses.size(), 159u);
    EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
    EXPECT_EQ(addresses.front(), 0u);
    EXPECT_EQ(addresses[9], 100u);
    EXPECT_EQ(addresses[152], 258u);
    EXPECT_EQ(addresses.back(), 305u);
    for (std::uint32_t unmapped : {9u, 99u, 109u, 259u, 299u, 306u, 100000u}) {
        EXPECT_FALSE(AutomationValues::isMapped(unmapped)) << unmapped;
        EXPECT_THROW(automationValues(Session{}).at(unmapped), std::out_of_range) << unmapped;
    }
    for (std::uint32_t address : addresses)
        EXPECT_TRUE(AutomationValues::isMapped(address)) << address;
}

// The settings list fills addresses 0–8 in the order values() gives. The default six bands make
// 302 read 6. The stem role makes 303 read 1. Slots 6–15 must hold the slot filler.
TEST(AutomationValuesOf, SessionFieldsAndSlotFillers) {
    Session s;
    s.settings = {1, 2, 3, -20, 2, 4, -2, 50, 1};
    s.sound = {false, 150};
    s.dynamics = {0.5, 300};
    s.pluginRole = PluginRole::stem;
    s.eq[1].dynamic = true;
    s.eq[1].enabled = false; // the map reports the point's own flag, unlike the engine
    s.eq[4].kind = FilterKind::lowPass;
    s.eq[4].sections = 3;
    const AutomationValues table = automationValues(s);
    for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(table.at(i), s.settings.values()[i]);
    EXPECT_EQ(table.at(300), 150);
    EXPECT_EQ(table.at(301), 0);
    EXPECT_EQ(table.at(302), 6);
    EXPECT_EQ(table.at(303), 1);
    EXPECT_EQ(table.at(304), 0.5f);
    EXPECT_EQ(table.at(305), 300);
    // Field 6 of band 1 is its dynamic flag, set above.
    EXPECT_EQ(table.at(bandAddress(1, 6)), 1);
    for (std::uint32_t band = 0; band < 16; ++band)
        expectBandAt(table, band, band < 6 ? s.eq[band] : EQBand::slotFiller());
}

// Address 302 reports the true band count even past 16 (20 reads 20). Only the first 16 bands get
// addresses, and empty slots read as fillers, so a count of 0 gives 16 fillers.
TEST(AutomationValuesOf, BandCountIsNotClamped) {
    for (std::size_t count : {0u, 1u, 16u, 20u}) {
        Session s;
        s.eq.clear();
        for (std::size_t i = 0; i < count; ++i)
            s.eq.push_back(EQBand(100.0 + static_cast<double>(i)));
        const AutomationValues table = automationValues(s);
        EXPECT_EQ(table.at(302), static_cast<float>(count));
        for (std::uint32_t band = 0; band < 16; ++band)
            expectBandAt(table, band, band < count ? s.eq[band] : EQBand::slotFiller());
    }
}

// Each of these spellings, which differ in case, trailing space or emptiness, leaves the role at
// master, so address 303 reads 0.
TEST(AutomationValuesOf, RoleIsStemOnlyForTheExactText) {
    for (const char* role : {"Master", "stem", "STEM", "", "Stem "}) {
        Session s;
        s.pluginRole = pluginRoleFromRawValue(role);
        EXPECT_EQ(automationValues(s).at(303), 0) << role;
    }
}

// None of these fields has an address, so changing all of them leaves the table equal to a default
// session's. Changing one band's q proves that the comparison does see mapped changes.
TEST(AutomationValuesOf, FieldsOutsideTheMapDoNotMatter) {
    Session other;
    other.version = 9;
    other.mode = Mode::stems;
    other.stems.emplace_back("A", "a.wav");
    other.reference = Profile{.name = "R"};
    other.influence = 1;
    other.preserveDynamics = false;
    other.targetRMS = -9;
    other.targetLUFS = -9;
    other.loudnessMode = LoudnessMode::lufs;
    other.exportOptions.bits = 16;
    EXPECT_EQ(automationValues(other), automationValues(Session{}));
    other.eq[0].q = 1.5;
    EXPECT_NE(automationValues(other), automationValues(Session{}));
}

// A reader over a table of values that records the order of its calls.
struct RecordingReader {
    // Answers for the reader. An address not present here reads 0.
    std::map<std::uint32_t, float> values;
    // Every address the reader was asked for, in call order, duplicates included.
    std::vector<std::uint32_t> calls;

    // The lambda captures this, so the RecordingReader must stay where it is while the reader is
    // in use.
    AutomationReader reader() {
        return [this](std::uint32_t address) {
            calls.push_back(address);
            const auto it = values.find(address);
            return it == values.end() ? 0.0f : it->second;
        };
    }
};

// Copies every mapped address of the table, so the reader replays that session exactly.
RecordingReader readerOf(const AutomationValues& table) {
    RecordingReader r;
    for (std::uint32_t address : AutomationValues::addresses())
        r.values[address] = table.at(address);
    return r;
}

// The fixed order is 304, 305, 303, the chain 0–8, then 300–302. The count read at 302 then
// decides how many bands are read. Setting it to 2 limits the band reads to bands 0 and 1, nine
// fields each, even though the default session has six.
TEST(ReadAutomation, CallsTheReaderOncePerAddressInTheFixedOrder) {
    RecordingReader r = readerOf(automationValues(Session{}));
    r.values[302] = 2;
    Session s;
    readAutomation(s, r.reader());
    std::vector<std::uint32_t> expected{304, 305, 303, 0, 1, 2, 3, 4, 5, 6, 7, 8, 300, 301, 302};
    for (std::uint32_t band = 0; band < 2; ++band)
        for (std::uint32_t field = 0; field < 9; ++field)
            expected.push_back(bandAddress(band, field));
    EXPECT_EQ(r.calls, expected);
}

// Each row changes one address from a default session's table and checks one resulting field. The
// count is rounded half away from zero and clamped to 1–16: 0.4 and 0 give 1, 2.5 gives 3, and
// 16.5 and 20 give 16. The kind rounds the same way and clamps into its range, while sections
// round but are not clamped. Flags are true from 0.5 up and false for NaN. Ratio 50 clamps to 6, a
// NaN threshold falls back to −18, width passes unchanged, and attack keeps the float's exact
// value in double.
TEST(ReadAutomation, RoundsAndClampsLikeTheStore) {
    struct Row {
        const char* what;
        std::uint32_t address;
        float value;
        std::function<void(const Session&)> check;
    };
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    auto bands = [](std::size_t n) { return [n](const Session& s) { EXPECT_EQ(s.eq.size(), n); }; };
    auto kind = [](FilterKind k) {
        return [k](const Session& s) { EXPECT_EQ(s.eq.at(0).kind, k); };
    };
    auto sections = [](std::int64_t n) {
        return [n](const Session& s) { EXPECT_EQ(s.eq.at(0).sections, n); };
    };
    auto role = [](PluginRole expected) {
        return [expected](const Session& s) { EXPECT_EQ(s.pluginRole, expected); };
    };
    const Row rows[] = {
        {"count 0.4", 302, 0.4f, bands(1)},
        {"count 0", 302, 0, bands(1)},
        {"count 1.4", 302, 1.4f, bands(1)},
        {"count 2.5 rounds away from zero", 302, 2.5f, bands(3)},
        {"count 16.5", 302, 16.5f, bands(16)},
        {"count 20", 302, 20, bands(16)},
        {"kind 2.5", 104, 2.5f, kind(FilterKind::notch)},
        {"kind 1.5", 104, 1.5f, kind(FilterKind::lowPass)},
        {"kind 0.49", 104, 0.49f, kind(FilterKind::bell)},
        {"kind -1", 104, -1, kind(FilterKind::bell)},
        {"kind 7", 104, 7, kind(FilterKind::notch)},
        {"sections 2.5", 105, 2.5f, sections(3)},
        {"sections are not clamped", 105, 7, sections(7)},
        {"negative sections round away from zero", 105, -2.5f, sections(-3)},
        {"role 0.5", 303, 0.5f, role(PluginRole::stem)},
        {"role 0.49", 303, 0.49f, role(PluginRole::master)},
        {"role NaN", 303, nanf, role(PluginRole::master)},
        {"true peak 0.5", 301, 0.5f, [](const Session& s) { EXPECT_TRUE(s.sound.truePeak); }},
        {"true peak NaN", 301, nanf, [](const Session& s) { EXPECT_FALSE(s.sound.truePeak); }},
        {"enabled 0.49", 103, 0.49f, [](const Session& s) { EXPECT_FALSE(s.eq.at(0).enabled); }},
        {"dynamic 0.5", 106, 0.5f, [](const Session& s) { EXPECT_TRUE(s.eq.at(0).dynamic); }},
        {"ratio clamped", 4, 50, [](const Session& s) { EXPECT_EQ(s.settings.ratio, 6); }},
        {"NaN chain value becomes its default", 3, nanf,
         [](const Session& s) { EXPECT_EQ(s.settings.threshold, -18); }},
        {"width widened as it is", 300, 250,
         [](const Session& s) { EXPECT_EQ(s.sound.width, 250); }},
        {"attack widened as it is", 304, 0.01f,
         [](const Session& s) { EXPECT_EQ(s.dynamics.attack, static_cast<double>(0.01f)); }},
    };
    // A fresh reader and a fresh session per row, so no row sees another row's change.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingReader r = readerOf(automationValues(Session{}));
        r.values[row.address] = row.value;
        Session s;
        readAutomation(s, r.reader());
        row.check(s);
    }
}

// Only the mapped fields are rebuilt from the source, including its three bands, read because 302
// reads 3. The target's mode, stems, influence and export options survive the read unchanged.
TEST(ReadAutomation, RebuildsMappedFieldsAndLeavesTheRest) {
    Session source;
    source.settings = {1, 2, 3, -20, 2, 4, -2, 50, 1};
    source.sound = {false, 150};
    source.dynamics = {0.5, 300};
    source.pluginRole = PluginRole::stem;
    source.eq = {EQBand(40), EQBand(5000), EQBand(9000)};
    source.eq[0].kind = FilterKind::highPass;
    source.eq[0].sections = 4;
    source.eq[1].dynamic = true;
    source.eq[1].threshold = -30;
    source.eq[1].maxReduction = 9;
    source.eq[2].enabled = false;
    source.eq[2].gain = -4.5;
    source.eq[2].q = 3;

    Session target;
    target.mode = Mode::stems;
    target.stems.emplace_back("A", "a.wav");
    target.influence = 12;
    target.exportOptions.bits = 16;
    const Session untouched = target;

    RecordingReader r = readerOf(automationValues(source));
    readAutomation(target, r.reader());

    Session expected = source;
    expected.mode = untouched.mode;
    expected.stems = untouched.stems;
    expected.influence = untouched.influence;
    expected.exportOptions = untouched.exportOptions;
    EXPECT_EQ(target, expected);
}

// The table reports 0 bands for an empty eq. The read-side clamp to at least one band then brings
// back a single slot filler.
TEST(ReadAutomation, EmptyEqComesBackAsOneSlotFiller) {
    Session source;
    source.eq.clear();
    RecordingReader r = readerOf(automationValues(source));
    r.values[302] = 1; // what the engine's store keeps for a written 0
    Session s;
    readAutomation(s, r.reader());
    EXPECT_EQ(s.eq, std::vector<EQBand>{EQBand::slotFiller()});
}

} // namespace
} // namespace kovix::models
