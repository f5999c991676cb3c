// The gate for sessions from outside, and the range checks beneath it.
#include "MasterError.h"
#include "Session.h"
#include "TextLength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace kovix::models {
namespace {

// A NaN compares false with every bound, so rows that set one show whether a check refuses it. The
// float pair feeds Settings fields and the double pair the other value types.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();
constexpr float inff = std::numeric_limits<float>::infinity();

// One table row: a label printed on failure, a change applied to a freshly built fixture, and
// whether the checked predicate should accept the result. Every loop below builds a new fixture
// per row, so changes never accumulate.
template <class Value>
struct Boundary {
    const char* what;
    std::function<void(Value&)> change;
    bool accepted;
};

// A profile that passes usable(), with seconds, rms and channel count well inside the bounds
// tested below. Each row changes one field of it, so any refusal is caused by that field alone.
Profile soundProfile() {
    return Profile{.name = "Song",
                   .rms = -14,
                   .peak = -1,
                   .low = -4,
                   .high = -12,
                   .crest = 13,
                   .seconds = 200,
                   .lufs = -12,
                   .truePeak = -0.8,
                   .channelCount = 2};
}

// Concatenates piece the given number of times; zero or fewer gives an empty string. Used to build
// names whose byte and code-point counts far exceed their length as seen by a reader.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A values vector whose length is not Settings::count (8, 10 or empty) gives the defaults whole.
// With the right length each field is judged alone: a finite value outside its range goes to the
// nearest bound, while NaN or either infinity falls back to that field's default. For example,
// field 3 given +inf becomes its default -18, not its upper bound 0.
TEST(SettingsFromValues, ClampsRepairsAndFallsBack) {
    using V = std::vector<float>;
    // The reference for every row: each row starts from its values() and compares against them.
    const Settings defaults;
    EXPECT_EQ(Settings::fromValues(V(8, 0.0f)), defaults);
    EXPECT_EQ(Settings::fromValues(V(10, 0.0f)), defaults);
    EXPECT_EQ(Settings::fromValues(V{}), defaults);

    // index selects the field in values() order, in is written there, and out is what fromValues
    // must leave in that field.
    struct Row {
        std::size_t index;
        float in;
        float out;
    };
    // Together the rows fix the ranges. Fields 0 and 5 run from -24 to 24, fields 1 and 2 from -9
    // to 9, field 3 from -48 to 0, field 4 from 1 to 6, field 6 from -12 to 0, field 7 from 0 to
    // 100 and field 8 from 0 to 1. Out-of-range finite values land on the nearer end, e.g. 24.5 in
    // field 0 gives 24.
    const Row rows[] = {
        {4, 0.5f, 1},   {7, 250, 100}, {3, inff, -18}, {0, nanf, 0},    {8, 0.7f, 0.7f},
        {6, -inff, -1}, {0, -24, -24}, {0, 24.5f, 24}, {1, -9.01f, -9}, {2, 9, 9},
        {3, 0.5f, 0},   {3, -48, -48}, {4, 6, 6},      {5, -25, -24},   {6, 0, 0},
        {6, -13, -12},  {7, -1, 0},    {8, 1.5f, 1},   {7, nanf, 100},  {4, nanf, 1.5f},
    };
    // The inner loop also checks that every other field keeps its default, so a repair that spills
    // into a neighbouring field fails the row.
    for (const Row& row : rows) {
        auto values = defaults.values();
        values[row.index] = row.in;
        const auto result = Settings::fromValues(values).values();
        for (std::size_t i = 0; i < Settings::count; ++i)
            EXPECT_EQ(result[i], i == row.index ? row.out : defaults.values()[i])
                << "field " << row.index << " in " << row.in;
    }
}

// Every field sits at its lower, then its upper, bound, in the same order as values(). Getting
// each back unchanged from clamped() shows that both bounds are inclusive.
TEST(SettingsFromValues, InRangeSettingsComeBackUnchanged) {
    const Settings lowest{-24, -9, -9, -48, 1, -24, -12, 0, 0};
    const Settings highest{24, 9, 9, 0, 6, 24, 0, 100, 1};
    EXPECT_EQ(lowest.clamped(), lowest);
    EXPECT_EQ(highest.clamped(), highest);
}

// seconds must be strictly above 0.5 and rms strictly above -70. Zero or six channels are refused,
// while one, two or an unknown count pass. lufs may be absent but not NaN or infinite. truePeak
// and the name are not looked at, so a NaN true peak or an empty name still passes.
TEST(ProfileUsable, Boundaries) {
    const Boundary<Profile> rows[] = {
        {"sound", [](Profile&) {}, true},
        {"seconds exactly 0.5", [](Profile& p) { p.seconds = 0.5; }, false},
        {"seconds just above 0.5", [](Profile& p) { p.seconds = 0.5000001; }, true},
        {"rms exactly -70", [](Profile& p) { p.rms = -70; }, false},
        {"rms just above -70", [](Profile& p) { p.rms = -69.99; }, true},
        {"six channels", [](Profile& p) { p.channelCount = 6; }, false},
        {"no channels", [](Profile& p) { p.channelCount = 0; }, false},
        {"mono", [](Profile& p) { p.channelCount = 1; }, true},
        {"channel count unknown", [](Profile& p) { p.channelCount.reset(); }, true},
        {"true peak NaN is not examined", [](Profile& p) { p.truePeak = nan; }, true},
        {"lufs absent", [](Profile& p) { p.lufs.reset(); }, true},
        {"lufs NaN", [](Profile& p) { p.lufs = nan; }, false},
        {"lufs infinite", [](Profile& p) { p.lufs = -inf; }, false},
        {"rms infinite", [](Profile& p) { p.rms = inf; }, false},
        {"peak NaN", [](Profile& p) { p.peak = nan; }, false},
        {"low infinite", [](Profile& p) { p.low = -inf; }, false},
        {"high NaN", [](Profile& p) { p.high = nan; }, false},
        {"crest infinite", [](Profile& p) { p.crest = inf; }, false},
        {"seconds infinite", [](Profile& p) { p.seconds = inf; }, false},
        {"empty name is not examined", [](Profile& p) { p.name.clear(); }, true},
    };
    // A fresh copy per row, so only that row's change decides the answer.
    for (const auto& row : rows) {
        Profile p = soundProfile();
        row.change(p);
        EXPECT_EQ(p.usable(), row.accepted) << row.what;
    }
}

// All bounds are inclusive and non-finite values are refused. The ranges are q 0.2 to 12,
// frequency 20 Hz to 20 kHz, gain -18 to 18, sections 1 to 4, threshold -60 to 0 and maxReduction
// 0 to 18. kind, dynamic and enabled do not enter the verdict.
TEST(EQBandValid, Boundaries) {
    const Boundary<EQBand> rows[] = {
        {"default", [](EQBand&) {}, true},
        {"q 0.2, 20 kHz, 4 sections",
         [](EQBand& b) {
             // Three fields at their bounds at once, showing that edges still pass in combination.
             b.q = 0.2;
             b.frequency = 20000;
             b.sections = 4;
         },
         true},
        {"q below 0.2", [](EQBand& b) { b.q = 0.19; }, false},
        {"q 12", [](EQBand& b) { b.q = 12; }, true},
        {"q above 12", [](EQBand& b) { b.q = 12.01; }, false},
        {"20 Hz", [](EQBand& b) { b.frequency = 20; }, true},
        {"below 20 Hz", [](EQBand& b) { b.frequency = 19.99; }, false},
        {"above 20 kHz", [](EQBand& b) { b.frequency = 20000.01; }, false},
        {"gain -18", [](EQBand& b) { b.gain = -18; }, true},
        {"gain above 18", [](EQBand& b) { b.gain = 18.01; }, false},
        {"0 sections", [](EQBand& b) { b.sections = 0; }, false},
        {"1 section", [](EQBand& b) { b.sections = 1; }, true},
        {"5 sections", [](EQBand& b) { b.sections = 5; }, false},
        {"threshold -60", [](EQBand& b) { b.threshold = -60; }, true},
        {"threshold below -60", [](EQBand& b) { b.threshold = -60.01; }, false},
        {"threshold 0", [](EQBand& b) { b.threshold = 0; }, true},
        {"threshold above 0", [](EQBand& b) { b.threshold = 0.01; }, false},
        {"reduction 0", [](EQBand& b) { b.maxReduction = 0; }, true},
        {"reduction negative", [](EQBand& b) { b.maxReduction = -0.01; }, false},
        {"reduction 18", [](EQBand& b) { b.maxReduction = 18; }, true},
        {"reduction above 18", [](EQBand& b) { b.maxReduction = 18.01; }, false},
        {"frequency NaN", [](EQBand& b) { b.frequency = nan; }, false},
        {"gain infinite", [](EQBand& b) { b.gain = inf; }, false},
        {"q NaN", [](EQBand& b) { b.q = nan; }, false},
        {"threshold NaN", [](EQBand& b) { b.threshold = nan; }, false},
        {"reduction infinite", [](EQBand& b) { b.maxReduction = inf; }, false},
        {"dynamic disabled notch is not judged",
         [](EQBand& b) {
             // A notch that is dynamic yet disabled is still judged only by its numeric ranges,
             // which the default band meets.
             b.kind = FilterKind::notch;
             b.dynamic = true;
             b.enabled = false;
         },
         true},
    };
    // The fixture band is built at 1000 Hz, mid-range, so each row's single change alone moves it
    // across a bound.
    for (const auto& row : rows) {
        EQBand b(1000);
        row.change(b);
        EXPECT_EQ(b.valid(), row.accepted) << row.what;
    }
}

// Both ranges are inclusive: attack 0.1 to 200 and release 10 to 2000, with NaN and infinity
// refused.
TEST(DynamicsValid, Boundaries) {
    const Boundary<DynamicsSettings> rows[] = {
        {"default", [](DynamicsSettings&) {}, true},
        {"attack 0.1", [](DynamicsSettings& d) { d.attack = 0.1; }, true},
        {"attack below 0.1", [](DynamicsSettings& d) { d.attack = 0.09; }, false},
        {"attack 200", [](DynamicsSettings& d) { d.attack = 200; }, true},
        {"attack above 200", [](DynamicsSettings& d) { d.attack = 200.01; }, false},
        {"release 10", [](DynamicsSettings& d) { d.release = 10; }, true},
        {"release below 10", [](DynamicsSettings& d) { d.release = 9.99; }, false},
        {"release 2000", [](DynamicsSettings& d) { d.release = 2000; }, true},
        {"release above 2000", [](DynamicsSettings& d) { d.release = 2000.01; }, false},
        {"attack NaN", [](DynamicsSettings& d) { d.attack = nan; }, false},
        {"release infinite", [](DynamicsSettings& d) { d.release = inf; }, false},
    };
    // A default-constructed DynamicsSettings, which the "default" row shows is valid.
    for (const auto& row : rows) {
        DynamicsSettings d;
        row.change(d);
        EXPECT_EQ(d.valid(), row.accepted) << row.what;
    }
}

// Length is counted as a reader sees characters, by extended grapheme clusters, not bytes or code
// points. "Höhen" is six UTF-8 bytes but five long, and a base letter followed by a combining mark
// is one.
TEST(UserPerceivedLength, CountsGraphemeClusters) {
    EXPECT_EQ(userPerceivedLength(""), 0u);
    EXPECT_EQ(userPerceivedLength("Bass"), 4u);
    EXPECT_EQ(userPerceivedLength("Höhen"), 5u);
    EXPECT_EQ(userPerceivedLength("e\u0301"), 1u);                   // e + combining acute
    EXPECT_EQ(userPerceivedLength("👨‍👩‍👧‍👦"), 1u); // family: seven code points
    // Four regional-indicator code points pair up into two flags, so the count is two, not four or
    // one.
    EXPECT_EQ(userPerceivedLength("🇩🇪🇫🇷"), 2u);                      // two flags
    // Carriage return plus line feed forms a single cluster, so it counts as one, not two.
    EXPECT_EQ(userPerceivedLength("\r\n"), 1u);
    // The literal is split because a hex escape takes every following hex digit: without the
    // split, "b" would be swallowed into the escape and the string would change.
    EXPECT_EQ(userPerceivedLength("a\xff"
                                  "b"),
              3u); // a malformed byte counts once
}

// The name must be 1 to 200 characters counted as graphemes, so 200 family emoji pass despite
// their many bytes. The file name must be non-empty, contain no slash and not be "." or "..".
// level must lie in -60 to 12 and pan in -1 to 1. The stem needs 1 to 16 valid EQ points, in-range
// settings (not clamped here, so ratio 50 fails) and valid dynamics. mute and solo are ignored.
TEST(StemTrackValid, Boundaries) {
    const Boundary<StemTrack> rows[] = {
        {"new stem", [](StemTrack&) {}, true},
        {"200 characters", [](StemTrack& t) { t.name = std::string(200, 'a'); }, true},
        {"201 characters", [](StemTrack& t) { t.name = std::string(201, 'a'); }, false},
        {"200 family emoji count as 200",
         [](StemTrack& t) { t.name = repeated("👨‍👩‍👧‍👦", 200); }, true},
        {"201 family emoji",
         [](StemTrack& t) { t.name = repeated("👨‍👩‍👧‍👦", 201); }, false},
        {"200 accented letters in 400 code points",
         [](StemTrack& t) { t.name = repeated("e\u0301", 200); }, true},
        {"empty name", [](StemTrack& t) { t.name.clear(); }, false},
        {"file name with a slash", [](StemTrack& t) { t.fileName = "a/b.wav"; }, false},
        {"file name with a trailing slash", [](StemTrack& t) { t.fileName = "a/"; }, false},
        {"file name .", [](StemTrack& t) { t.fileName = "."; }, false},
        {"file name ..", [](StemTrack& t) { t.fileName = ".."; }, false},
        {"file name ...", [](StemTrack& t) { t.fileName = "..."; }, true},
        {"empty file name", [](StemTrack& t) { t.fileName.clear(); }, false},
        {"level -60", [](StemTrack& t) { t.level = -60; }, true},
        {"level below -60", [](StemTrack& t) { t.level = -60.01; }, false},
        {"level 12", [](StemTrack& t) { t.level = 12; }, true},
        {"level above 12", [](StemTrack& t) { t.level = 12.01; }, false},
        {"level NaN", [](StemTrack& t) { t.level = nan; }, false},
        {"pan -1", [](StemTrack& t) { t.pan = -1; }, true},
        {"pan 1", [](StemTrack& t) { t.pan = 1; }, true},
        {"pan beyond 1", [](StemTrack& t) { t.pan = 1.01; }, false},
        {"pan infinite", [](StemTrack& t) { t.pan = -inf; }, false},
        {"no EQ points", [](StemTrack& t) { t.eq.clear(); }, false},
        {"16 EQ points", [](StemTrack& t) { t.eq.assign(16, EQBand(100)); }, true},
        {"17 EQ points", [](StemTrack& t) { t.eq.assign(17, EQBand(100)); }, false},
        {"an invalid point", [](StemTrack& t) { t.eq[3].sections = 0; }, false},
        {"ratio 50 is not clamped", [](StemTrack& t) { t.settings.ratio = 50; }, false},
        {"NaN input", [](StemTrack& t) { t.settings.input = nanf; }, false},
        {"invalid dynamics", [](StemTrack& t) { t.dynamics.release = 5; }, false},
        {"mute and solo are not judged", [](StemTrack& t) { t.mute = t.solo = true; }, true},
    };
    // The "an invalid point" row indexes eq[3], which relies on the stem's default EQ having more
    // than three bands.
    for (const auto& row : rows) {
        StemTrack t("Drums", "Drums.wav");
        row.change(t);
        EXPECT_EQ(t.valid(), row.accepted) << row.what;
    }
}

// Every refusal throws MasterError. version must be 1, and roles, modes and loudness modes parsed
// from lower-case raw names are refused. There may be at most 16 stems, each valid and with a
// distinct id. width runs 0 to 200, bits accepts 16 or the default 24, EQ takes 1 to 16 valid
// points and influence runs 0 to 100. targetRMS runs -30 to -8 and targetLUFS -30 to 0. A present
// reference or song must be usable. Master settings out of range still pass.
TEST(SessionValidated, Boundaries) {
    const Boundary<Session> rows[] = {
        {"new session", [](Session&) {}, true},
        {"version 2", [](Session& s) { s.version = 2; }, false},
        {"version 0", [](Session& s) { s.version = 0; }, false},
        {"invalid dynamics", [](Session& s) { s.dynamics.attack = 0.09; }, false},
        {"role Stem", [](Session& s) { s.pluginRole = PluginRole::stem; }, true},
        {"role in lower case", [](Session& s) { s.pluginRole = pluginRoleFromRawValue("master"); },
         false},
        {"mode Stems", [](Session& s) { s.mode = Mode::stems; }, true},
        {"mode in lower case", [](Session& s) { s.mode = modeFromRawValue("stereo"); }, false},
        {"16 stems",
         [](Session& s) {
             // Sixteen stems with the same name and file are still distinct, since each
             // construction gives a new id.
             for (int i = 0; i < 16; ++i) s.stems.emplace_back("S", "s.wav");
         },
         true},
        {"17 stems",
         [](Session& s) {
             // One stem over the limit of sixteen.
             for (int i = 0; i < 17; ++i) s.stems.emplace_back("S", "s.wav");
         },
         false},
        {"two stems with one id",
         [](Session& s) {
             s.stems.emplace_back("A", "a.wav");
             // The copy keeps the first stem's id, and renaming it leaves the id alone, so this is
             // refused as a duplicate id despite the different names.
             s.stems.push_back(s.stems[0]);
             s.stems[1].name = "B";
         },
         false},
        {"an invalid stem",
         [](Session& s) {
             s.stems.emplace_back("A", "a.wav");
             // Unlike the master settings, a stem's out-of-range ratio is not clamped during
             // validation and makes the session invalid.
             s.stems[0].settings.ratio = 50;
         },
         false},
        {"stereo mode with valid stems", [](Session& s) { s.stems.emplace_back("A", "a.wav"); },
         true},
        {"stem named with 200 emoji",
         [](Session& s) { s.stems.emplace_back(repeated("🇩🇪", 200), "a.wav"); }, true},
        {"stem named with 201 emoji",
         [](Session& s) { s.stems.emplace_back(repeated("🇩🇪", 201), "a.wav"); }, false},
        {"width 0", [](Session& s) { s.sound.width = 0; }, true},
        {"width 200", [](Session& s) { s.sound.width = 200; }, true},
        {"width 200.5", [](Session& s) { s.sound.width = 200.5; }, false},
        {"width negative", [](Session& s) { s.sound.width = -0.1; }, false},
        {"width NaN", [](Session& s) { s.sound.width = nan; }, false},
        {"16 bits", [](Session& s) { s.exportOptions.bits = 16; }, true},
        {"32 bits", [](Session& s) { s.exportOptions.bits = 32; }, false},
        {"8 bits", [](Session& s) { s.exportOptions.bits = 8; }, false},
        {"no EQ points", [](Session& s) { s.eq.clear(); }, false},
        {"one EQ point", [](Session& s) { s.eq.resize(1, EQBand(0)); }, true},
        {"16 EQ points", [](Session& s) { s.eq.assign(16, EQBand(50)); }, true},
        {"17 EQ points", [](Session& s) { s.eq.assign(17, EQBand(50)); }, false},
        {"an invalid EQ point", [](Session& s) { s.eq[5].frequency = 25000; }, false},
        {"influence NaN", [](Session& s) { s.influence = nan; }, false},
        {"influence 0", [](Session& s) { s.influence = 0; }, true},
        {"influence 100", [](Session& s) { s.influence = 100; }, true},
        {"influence above 100", [](Session& s) { s.influence = 100.01; }, false},
        {"influence negative", [](Session& s) { s.influence = -0.01; }, false},
        {"targetRMS -8", [](Session& s) { s.targetRMS = -8; }, true},
        {"targetRMS -7.9", [](Session& s) { s.targetRMS = -7.9; }, false},
        {"targetRMS -30", [](Session& s) { s.targetRMS = -30; }, true},
        {"targetRMS below -30", [](Session& s) { s.targetRMS = -30.01; }, false},
        {"targetRMS infinite", [](Session& s) { s.targetRMS = -inf; }, false},
        {"targetLUFS 0", [](Session& s) { s.targetLUFS = 0; }, true},
        {"targetLUFS 0.1", [](Session& s) { s.targetLUFS = 0.1; }, false},
        {"targetLUFS -30", [](Session& s) { s.targetLUFS = -30; }, true},
        {"targetLUFS below -30", [](Session& s) { s.targetLUFS = -30.1; }, false},
        {"targetLUFS NaN", [](Session& s) { s.targetLUFS = nan; }, false},
        {"loudness mode LUFS", [](Session& s) { s.loudnessMode = LoudnessMode::lufs; }, true},
        {"loudness mode lufs",
         [](Session& s) { s.loudnessMode = loudnessModeFromRawValue("lufs"); }, false},
        {"usable reference", [](Session& s) { s.reference = soundProfile(); }, true},
        {"reference of 0.3 seconds",
         [](Session& s) {
             s.reference = soundProfile();
             // 0.3 seconds is below the 0.5-second floor of usable(), so the reference fails.
             s.reference->seconds = 0.3;
         },
         false},
        {"unusable song",
         [](Session& s) {
             s.song = soundProfile();
             // -80 is below the -70 rms floor that usable() requires.
             s.song->rms = -80;
         },
         false},
        {"master ratio 50 passes", [](Session& s) { s.settings.ratio = 50; }, true},
        {"master NaN threshold passes", [](Session& s) { s.settings.threshold = nanf; }, true},
    };
    // A refusal must come as MasterError. Any other exception type escapes the catch, and gtest
    // then reports the test as failed.
    for (const auto& row : rows) {
        Session s;
        row.change(s);
        try {
            // The returned copy is discarded here; only whether validated() throws matters.
            s.validated();
            EXPECT_TRUE(row.accepted) << row.what << " was accepted";
        } catch (const MasterError& error) {
            EXPECT_FALSE(row.accepted) << row.what << " was refused";
            // Whatever field is at fault, the refusal carries the same kind.
            EXPECT_EQ(error.kind(), MasterError::Kind::invalidPreset);
        }
    }
}

// validated() repairs only the master settings. Ratio 50 goes to its upper bound 6, the NaN
// threshold to its default -18, and bypass 0.7 stays because it is in range. The stems, the EQ and
// the caller's session are left as they were.
TEST(SessionValidated, ClampsSettingsOnlyAndLeavesTheInputAlone) {
    Session s;
    s.settings.ratio = 50;
    s.settings.threshold = nanf;
    s.settings.bypass = 0.7f;
    s.stems.emplace_back("A", "a.wav");
    // A dynamic notch, which the band test shows is not judged, checks that the EQ passes through
    // untouched.
    s.eq[0].kind = FilterKind::notch;
    s.eq[0].dynamic = true;
    // A snapshot taken before the call, to build the expected result from.
    const Session before = s;
    const Session result = s.validated();
    EXPECT_EQ(result.settings.ratio, 6);
    EXPECT_EQ(result.settings.threshold, -18);
    EXPECT_EQ(result.settings.bypass, 0.7f);
    // The expected session is the untouched input with only the settings replaced. Equality then
    // proves nothing besides settings changed.
    Session expected = before;
    expected.settings = result.settings;
    EXPECT_EQ(result, expected);
    // validated() returns a repaired copy; the session it was called on keeps ratio 50.
    EXPECT_EQ(s.settings.ratio, 50); // the original is untouched
}

} // namespace
} // namespace kovix::models
