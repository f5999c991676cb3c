// Defaults, equality and the small helpers of the session's value types.
#include "MasterError.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace kovix::models {
namespace {

// A NaN rms, used to show that a profile holding NaN is unequal to itself.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Each default also lies inside the ranges the validation tests accept. For example, influence 65
// is within 0 to 100 and targetRMS -16 within -30 to -8, so a new session passes validated().
TEST(SessionDefaults, NewSessionHoldsTheDocumentedValues) {
    const Session s;
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.pluginRole, PluginRole::master);
    EXPECT_EQ(s.mode, Mode::stereo);
    EXPECT_TRUE(s.stems.empty());
    EXPECT_EQ(s.settings, Settings{});
    EXPECT_FALSE(s.reference);
    EXPECT_FALSE(s.song);
    EXPECT_EQ(s.influence, 65);
    EXPECT_TRUE(s.preserveDynamics);
    EXPECT_EQ(s.targetRMS, -16);
    EXPECT_EQ(s.targetLUFS, -14);
    EXPECT_EQ(s.loudnessMode, LoudnessMode::rms);
    EXPECT_EQ(s.eq, EQBand::defaults());
    EXPECT_EQ(s.dynamics.attack, 10);
    EXPECT_EQ(s.dynamics.release, 100);
    EXPECT_TRUE(s.sound.truePeak);
    EXPECT_EQ(s.sound.width, 100);
    EXPECT_EQ(s.exportOptions.bits, 24);
    EXPECT_TRUE(s.exportOptions.dither);
    EXPECT_TRUE(s.exportOptions.normalize);
}

// values() lists the nine fields in this order. The fromValues tests index into it, e.g. field 3
// is the -18 threshold default and field 4 the 1.5 ratio default.
TEST(SessionDefaults, SettingsInAddressOrder) {
    const std::array<float, 9> expected{0, 0, 0, -18, 1.5f, 0, -1, 100, 0};
    EXPECT_EQ(Settings{}.values(), expected);
}

// defaults() builds a new vector on each call: changing the first result after the second was made
// leaves the second at gain 0.
TEST(SessionDefaults, DefaultBandsAreSixNeutralBellsAndFreshEachCall) {
    auto first = EQBand::defaults();
    const auto second = EQBand::defaults();
    ASSERT_EQ(first.size(), 6u);
    const double frequencies[] = {80, 250, 750, 2000, 6000, 12000};
    for (std::size_t i = 0; i < first.size(); ++i) {
        const EQBand& b = first[i];
        EXPECT_EQ(b.frequency, frequencies[i]);
        EXPECT_EQ(b.gain, 0);
        EXPECT_EQ(b.q, 1);
        EXPECT_TRUE(b.enabled);
        EXPECT_EQ(b.kind, FilterKind::bell);
        EXPECT_EQ(b.sections, 2);
        EXPECT_FALSE(b.dynamic);
        EXPECT_EQ(b.threshold, -24);
        EXPECT_EQ(b.maxReduction, 6);
    }
    first[0].gain = 3;
    EXPECT_EQ(second[0].gain, 0);
    EXPECT_NE(first, second);
}

// A new stem's settings equal the master defaults except for ratio, which is 1 instead of 1.5. Its
// EQ matches the master's default bands.
TEST(SessionDefaults, NewStemDiffersOnlyInRatio) {
    const StemTrack stem("Drums", "Drums.wav");
    Settings expected;
    expected.ratio = 1;
    EXPECT_EQ(stem.settings, expected);
    EXPECT_EQ(stem.name, "Drums");
    EXPECT_EQ(stem.fileName, "Drums.wav");
    EXPECT_EQ(stem.level, 0);
    EXPECT_EQ(stem.pan, 0);
    EXPECT_FALSE(stem.mute);
    EXPECT_FALSE(stem.solo);
    EXPECT_EQ(stem.eq, EQBand::defaults());
    EXPECT_EQ(stem.dynamics, DynamicsSettings{});
    // Two stems with identical name and file still get different ids, so an id is never derived
    // from those fields.
    EXPECT_NE(StemTrack("a", "a.wav").id, StemTrack("a", "a.wav").id);
}

// code is each kind's index in allFilterKinds, and raw names parse back to the same kind. Only
// highPass and lowPass are cuts.
TEST(FilterKinds, CodesNamesTitlesAndCutFlags) {
    struct Row {
        FilterKind kind;
        int code;
        const char* raw;
        const char* title;
        bool cut;
    };
    const Row rows[] = {
        {FilterKind::bell, 0, "bell", "Glocke", false},
        {FilterKind::highPass, 1, "highPass", "Tiefenschnitt", true},
        {FilterKind::lowPass, 2, "lowPass", "Höhenschnitt", true},
        {FilterKind::notch, 3, "notch", "Kerbfilter", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(code(row.kind), row.code);
        EXPECT_EQ(rawValue(row.kind), row.raw);
        EXPECT_EQ(title(row.kind), row.title);
        EXPECT_EQ(isCut(row.kind), row.cut);
        EXPECT_EQ(allFilterKinds[row.code], row.kind);
        EXPECT_EQ(filterKindFromRawValue(row.raw), row.kind);
    }
    // Parsing raw names is exact: a change of case or an empty string gives no kind.
    EXPECT_EQ(filterKindFromRawValue("Bell"), std::nullopt);
    EXPECT_EQ(filterKindFromRawValue("highpass"), std::nullopt);
    EXPECT_EQ(filterKindFromRawValue(""), std::nullopt);
    // std::hash works for enumerations. Four distinct elements show that allFilterKinds holds each
    // kind once.
    std::unordered_set<FilterKind> hashed(allFilterKinds.begin(), allFilterKinds.end());
    EXPECT_EQ(hashed.size(), 4u);
}

// Numbers compare with ==, so -0.0 equals 0.0 while NaN is unequal even to itself. A Settings or
// Profile holding NaN is therefore not equal to its own copy.
TEST(ValueEquality, NumbersCompareByValue) {
    Settings zero;
    Settings negativeZero;
    negativeZero.input = -0.0f;
    EXPECT_EQ(zero, negativeZero);

    Settings withNaN;
    withNaN.ratio = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(withNaN, withNaN);

    Profile a{.name = "x", .rms = nan};
    EXPECT_NE(a, a);
}

// An absent optional field differs from a set one, and equal once both hold the same value. A
// session with a reference differs from one without.
TEST(ValueEquality, OptionalProfileFieldsAndProfiles) {
    Profile a{.name = "Song", .rms = -12, .seconds = 3};
    Profile b = a;
    EXPECT_EQ(a, b);
    b.truePeak = -1;
    EXPECT_NE(a, b);
    a.truePeak = -1;
    EXPECT_EQ(a, b);

    Session withReference;
    withReference.reference = a;
    EXPECT_NE(Session{}, withReference);
}

// A copied stem equals its source, yet swapping in another id alone makes them unequal. Sessions
// with the same bands in a different order are unequal.
TEST(ValueEquality, StemsCompareByIdAndBandsByOrder) {
    const StemTrack first("Bass", "Bass.wav");
    StemTrack second = first;
    EXPECT_EQ(first, second);
    second.id = StemTrack("Bass", "Bass.wav").id;
    EXPECT_NE(first, second);

    Session reordered;
    std::swap(reordered.eq[0], reordered.eq[1]);
    EXPECT_NE(Session{}, reordered);
}

// Copies are deep: changing a copy's nested stem EQ or its band list leaves the original at gain 0
// with six bands.
TEST(ValueEquality, CopiesAreIndependent) {
    Session original;
    original.stems.emplace_back("Vox", "Vox.wav");
    Session copy = original;
    copy.stems[0].eq[0].gain = 4;
    copy.eq.pop_back();
    EXPECT_EQ(original.stems[0].eq[0].gain, 0);
    EXPECT_EQ(original.eq.size(), 6u);
}

// Each kind has a fixed German message, returned alike by message() and what(). Errors compare
// equal by kind alone.
TEST(MasterErrors, GermanMessagesAndEqualityByKind) {
    using K = MasterError::Kind;
    const std::pair<K, const char*> rows[] = {
        {K::invalidPreset, "Das Preset ist ungültig oder gehört zu einer anderen Version."},
        {K::unsupported, "Bitte eine Mono- oder Stereo-Datei mit 8–192 kHz verwenden."},
        {K::silent, "Die Datei enthält zu wenig auswertbares Audiosignal."},
        {K::allocation, "Der Audiopuffer konnte nicht angelegt werden."},
        {K::sameFile, "Bitte einen anderen Dateinamen für den Export wählen."},
    };
    for (const auto& [kind, text] : rows) {
        const MasterError error(kind);
        EXPECT_EQ(error.message(), text);
        EXPECT_STREQ(error.what(), text);
        EXPECT_EQ(error, MasterError(kind));
    }
    EXPECT_NE(MasterError(K::silent), MasterError(K::allocation));
}

// A level of -179 or below, or NaN, is read as not measured and leaves lufs and truePeak absent.
// -178.5 is kept as it is, and the other fields copy straight across.
TEST(ProfileFromAnalysis, NotMeasuredLevelsStayAbsent) {
    struct Row {
        double level;
        std::optional<double> expected;
    };
    const Row rows[] = {{-180, std::nullopt},
                        {-179, std::nullopt},
                        {nan, std::nullopt},
                        {-178.5, -178.5},
                        {-3, -3}};
    for (const Row& row : rows) {
        // The same level feeds both the lufs and the true-peak slot, so one row shows that both
        // fields follow the same absent-or-kept rule.
        const KMAnalysis record{-12, -1, -3, -9, 11, 42, row.level, row.level, 2};
        const Profile p = Profile::fromAnalysis("Song.wav", record);
        EXPECT_EQ(p.lufs, row.expected) << row.level;
        EXPECT_EQ(p.truePeak, row.expected) << row.level;
        EXPECT_EQ(p.name, "Song.wav");
        EXPECT_EQ(p.rms, -12);
        EXPECT_EQ(p.peak, -1);
        EXPECT_EQ(p.low, -3);
        EXPECT_EQ(p.high, -9);
        EXPECT_EQ(p.crest, 11);
        EXPECT_EQ(p.seconds, 42);
        EXPECT_EQ(p.channelCount, 2);
    }
}

} // namespace
} // namespace kovix::models
