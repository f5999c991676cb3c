// The session document: lenient about absent keys, strict about types, exact on writing.
#include "MasterError.h"
#include "SessionJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace kovix::models {
namespace {

// A well-formed id in upper-case hyphenated form. Decoded ids are compared against this text.
const char* const stemId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// Builds a stem with only the three keys it must have. Any extra key text is appended after a
// comma, inside the same object.
std::string stemObject(const std::string& extra = "") {
    return std::string(R"({"id":")") + stemId + R"(","name":"Bass","fileName":"Bass.wav")" +
           (extra.empty() ? "" : "," + extra) + "}";
}

struct DecodeCase {
    const char* what;
    std::string document;
    // Either a check of the decoded session, or the path the failure must name.
    std::function<void(const Session&)> check;
    // When set, decoding must throw a DecodingError whose path equals this text. An empty path is
    // used for failures of the document as a whole, such as a parse error.
    std::optional<std::string> failurePath = std::nullopt;
};

void runDecodeCase(const DecodeCase& c) {
    SCOPED_TRACE(c.what);
    if (c.failurePath) {
        try {
            // If this call returns, the document was wrongly accepted.
            decodeSession(c.document);
            ADD_FAILURE() << "decoded, but should fail at " << *c.failurePath;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.path(), *c.failurePath) << error.what();
        }
        return;
    }
    // A DecodingError on a case expected to succeed becomes a test failure with its message,
    // rather than aborting the whole test.
    try {
        c.check(decodeSession(c.document));
    } catch (const DecodingError& error) {
        ADD_FAILURE() << "unexpected failure: " << error.what();
    }
}

DecodeCase ok(const char* what, std::string document, std::function<void(const Session&)> check) {
    // failurePath keeps its default nullopt, so runDecodeCase runs the check.
    return {what, std::move(document), std::move(check)};
}

DecodeCase fails(const char* what, std::string document, std::string path) {
    // The check is left null. It is never called, because runDecodeCase returns before reaching
    // it.
    return {what, std::move(document), nullptr, std::move(path)};
}

TEST(SessionDecoding, AbsentAndNullKeysTakeTheDefaults) {
    const DecodeCase cases[] = {
        ok("empty object", "{}", [](const Session& s) { EXPECT_EQ(s, Session{}); }),
        ok("every key null",
           R"({"version":null,"pluginRole":null,"mode":null,"stems":null,"settings":null,
               "reference":null,"song":null,"influence":null,"preserveDynamics":null,
               "targetRMS":null,"targetLUFS":null,"loudnessMode":null,"eq":null,
               "dynamics":null,"sound":null,"export":null})",
           [](const Session& s) { EXPECT_EQ(s, Session{}); }),
        ok("empty eq stays empty", R"({"eq":[]})",
           [](const Session& s) {
               // An explicit empty array stays empty. Only an absent or null eq, or a key in
               // another case, gives the default points.
               EXPECT_TRUE(s.eq.empty());
               EXPECT_EQ(s.stems.size(), 0u);
           }),
        ok("stems absent in stem mode", R"({"mode":"Stems"})",
           [](const Session& s) {
               EXPECT_EQ(s.mode, Mode::stems);
               EXPECT_TRUE(s.stems.empty());
           }),
        ok("stem without settings has ratio 1, session ratio 1.5",
           R"({"stems":[)" + stemObject() + "]}",
           [](const Session& s) {
               ASSERT_EQ(s.stems.size(), 1u);
               // A stem without settings gets a ratio of 1, while a session without settings gets
               // 1.5.
               EXPECT_EQ(s.stems[0].settings.ratio, 1.0f);
               EXPECT_EQ(s.stems[0].eq, EQBand::defaults());
               // The id text comes back in the same upper-case form it was given in.
               EXPECT_EQ(s.stems[0].id.text(), stemId);
               EXPECT_EQ(s.settings.ratio, 1.5f);
           }),
        ok("lower-case stem id is read and written upper-case",
           R"({"stems":[{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"a","fileName":"a"}]})",
           [](const Session& s) { EXPECT_EQ(s.stems.at(0).id.text(), stemId); }),
        ok("case-changed and unknown keys are ignored",
           R"({"Version":7,"INFLUENCE":"x","influence":50,"Eq":[],"extra":{"deep":[1,2]}})",
           [](const Session& s) {
               // "Version" does not match "version", so the version stays at its default of 1.
               // Likewise "INFLUENCE" holding a string is ignored rather than failing.
               EXPECT_EQ(s.version, 1);
               EXPECT_EQ(s.influence, 50);
               EXPECT_EQ(s.eq, EQBand::defaults());
           }),
        ok("band with only a frequency", R"({"eq":[{"frequency":1000}]})",
           [](const Session& s) { EXPECT_EQ(s.eq, std::vector<EQBand>{EQBand(1000)}); }),
        ok("profile without optionals, lufs null",
           R"({"song":{"name":"S","rms":-12,"peak":-1,"low":-3,"high":-9,"crest":11,
               "seconds":60,"lufs":null}})",
           [](const Session& s) {
               ASSERT_TRUE(s.song);
               // Absent and null optionals both decode as empty. An absent profile leaves the
               // whole profile empty.
               EXPECT_FALSE(s.song->lufs);
               EXPECT_FALSE(s.song->truePeak);
               EXPECT_FALSE(s.song->channelCount);
               EXPECT_FALSE(s.reference);
           }),
        ok("ranges are not checked on reading",
           R"({"version":2,"influence":500,"pluginRole":"x","settings":{"input":0,"low":0,
               "high":0,"threshold":0,"ratio":50,"makeup":0,"ceiling":0,"mix":250,"bypass":0},
               "eq":[{"frequency":5,"sections":9}]})",
           [](const Session& s) {
               EXPECT_EQ(s.version, 2);
               EXPECT_EQ(s.influence, 500);
               // A role text outside the named states becomes unknown rather than failing. Range
               // checks belong to validation.
               EXPECT_EQ(s.pluginRole, PluginRole::unknown);
               EXPECT_EQ(s.settings.ratio, 50);
               EXPECT_EQ(s.settings.mix, 250);
               EXPECT_EQ(s.eq.at(0).sections, 9);
           }),
    };
    // Each case runs under its own trace, so one failure does not hide the others.
    for (const auto& c : cases) runDecodeCase(c);
}

// The three named states match their texts exactly. Any other text reads (validation refuses
// it) and writes as the empty text, which reads back the same.
TEST(SessionDecoding, OtherTextsOfTheNamedStatesReadAsUnknown) {
    const Session read =
        decodeSession(R"({"pluginRole":"Stem","mode":"Stems","loudnessMode":"LUFS"})");
    EXPECT_EQ(read.pluginRole, PluginRole::stem);
    EXPECT_EQ(read.mode, Mode::stems);
    EXPECT_EQ(read.loudnessMode, LoudnessMode::lufs);
    // Only exact texts match: "stem" in lower case, "Mono" and the empty text all read as unknown.
    const Session other = decodeSession(R"({"pluginRole":"stem","mode":"Mono","loudnessMode":""})");
    EXPECT_EQ(other.pluginRole, PluginRole::unknown);
    EXPECT_EQ(other.mode, Mode::unknown);
    EXPECT_EQ(other.loudnessMode, LoudnessMode::unknown);
    // validated throws on these unknown states, even though decoding accepted them.
    EXPECT_THROW(other.validated(), MasterError);
    const std::string written = encodeSession(other);
    // Unknown states are written as the empty text.
    EXPECT_NE(written.find(R"("pluginRole":"","mode":"")"), std::string::npos) << written;
    // The empty text reads back as unknown, so the round trip gives back an equal session.
    EXPECT_EQ(decodeSession(written), other);
}

TEST(SessionDecoding, IntegerFieldsTakeWholeNumbersInSigned64BitRange) {
    // Builds a check that the decoded version equals the given number.
    auto version = [](std::int64_t expected) {
        return [expected](const Session& s) { EXPECT_EQ(s.version, expected); };
    };
    // Whole numbers in any JSON form are accepted, including 1.0, 1e2, -0.0 and
    // -92233720368547758.08e2, which is exactly -2^63. Anything outside -2^63..2^63-1 fails, as
    // does any fraction. 1.0000000000000001 must fail even though a double rounds it to 1, and
    // 1e-400 must fail though it underflows to 0.
    const DecodeCase cases[] = {
        ok("plain", R"({"version":3})", version(3)),
        ok("whole number with a fraction part of zero", R"({"version":1.0})", version(1)),
        ok("exponent", R"({"version":1e2})", version(100)),
        ok("largest", R"({"version":9223372036854775807})", version(INT64_MAX)),
        ok("smallest", R"({"version":-9223372036854775808})", version(INT64_MIN)),
        fails("fraction", R"({"version":1.5})", "version"),
        fails("2^63", R"({"version":9223372036854775808})", "version"),
        fails("2^64-1 (would wrap)", R"({"version":18446744073709551615})", "version"),
        fails("2^64", R"({"version":18446744073709551616})", "version"),
        fails("2^63 as a float", R"({"version":9.3e18})", "version"),
        ok("whole in exponent form at the edge", R"({"version":-92233720368547758.08e2})",
           version(INT64_MIN)),
        ok("negative zero", R"({"version":-0.0})", version(0)),
        fails("one below -2^63", R"({"version":-9223372036854775809})", "version"),
        fails("fraction next to -2^63",
              R"({"eq":[{"frequency":100,"sections":-9223372036854775808.5}]})", "eq[0].sections"),
        fails("fraction a double cannot tell from 1", R"({"version":1.0000000000000001})",
              "version"),
        fails("fraction that underflows to 0", R"({"version":1e-400})", "version"),
        fails("string", R"({"version":"1"})", "version"),
        fails("fraction in sections", R"({"eq":[{"frequency":100,"sections":2.5}]})",
              "eq[0].sections"),
        fails("fraction in bits", R"({"export":{"bits":16.5,"dither":true,"normalize":true}})",
              "export.bits"),
        fails("fraction in channel count",
              R"({"reference":{"name":"R","rms":0,"peak":0,"low":0,"high":0,"crest":0,
                  "seconds":1,"channelCount":2.5}})",
              "reference.channelCount"),
    };
    // Each failing case names the key path of the integer field, including inside arrays such as
    // eq[0].sections.
    for (const auto& c : cases) runDecodeCase(c);
}

TEST(SessionDecoding, ChainValuesAreThirtyTwoBitFloats) {
    // Builds a full settings object with only the mix text varied. All nine keys are present,
    // because a settings object missing one fails.
    auto settings = [](const std::string& mix) {
        return R"({"settings":{"input":0,"low":0,"high":0,"threshold":-18,"ratio":1.5,
                   "makeup":0,"ceiling":-1,"mix":)" +
               mix + R"(,"bypass":0}})";
    };
    // Chain values are narrowed to float. 1e-50 underflows to 0, and 3.4e38 fits. 1e39 is above
    // the float maximum and fails at settings.mix, though a double field such as influence takes
    // it. 1e400, NaN and Infinity fail at the empty path, meaning the document itself is rejected.
    const DecodeCase cases[] = {
        ok("rounded to float", settings("0.1"),
           [](const Session& s) { EXPECT_EQ(s.settings.mix, 0.1f); }),
        ok("near the float limit", settings("3.4e38"),
           [](const Session& s) { EXPECT_EQ(s.settings.mix, 3.4e38f); }),
        ok("underflow becomes zero", settings("1e-50"),
           [](const Session& s) { EXPECT_EQ(s.settings.mix, 0.0f); }),
        fails("beyond float range", settings("1e39"), "settings.mix"),
        fails("negative beyond float range", settings("-1e39"), "settings.mix"),
        ok("a 64-bit field takes 1e39", R"({"influence":1e39})",
           [](const Session& s) { EXPECT_EQ(s.influence, 1e39); }),
        fails("beyond double range", R"({"influence":1e400})", ""),
        fails("NaN token", R"({"influence":NaN})", ""),
        fails("Infinity token", R"({"influence":Infinity})", ""),
    };
    for (const auto& c : cases) runDecodeCase(c);
}

TEST(SessionDecoding, WrongTypesAndMissingKeysFailNamingWhere) {
    // The second band of this stem gives its frequency as a string.
    const std::string deepStem = stemObject(R"("eq":[{"frequency":100},{"frequency":"loud"}])");
    // The failure path follows the reading order, not the document's key order. pluginRole is read
    // before mode, eq before loudnessMode, and kind before frequency. Top-level keys may be
    // absent, but nested objects need every required key. Stem ids must be the bare 36-character
    // form. Parse errors, NUL bytes outside a string and invalid UTF-8 all fail at the empty path.
    const DecodeCase cases[] = {
        fails("not JSON", "{", ""),
        fails("not an object", "[]", ""),
        fails("trailing garbage", "{} x", ""),
        fails("NUL byte after the document", std::string(R"({"version":3})") + '\0' + "x", ""),
        fails("NUL byte before the document", std::string(1, '\0') + "{}", ""),
        fails("invalid UTF-8", "{\"pluginRole\":\"\xff\"}", ""),
        fails("wrong type deep inside",
              R"({"stems":[)" + stemObject() + "," + stemObject() + "," + deepStem + "]}",
              "stems[2].eq[1].frequency"),
        fails("string as influence", R"({"influence":"65"})", "influence"),
        fails("number as Boolean", R"({"preserveDynamics":1})", "preserveDynamics"),
        fails("number as role reported before a bad mode", R"({"mode":5,"pluginRole":1})",
              "pluginRole"),
        fails("eq is read before loudnessMode", R"({"loudnessMode":1,"eq":{}})", "eq"),
        fails("null band", R"({"eq":[null]})", "eq[0]"),
        fails("unknown filter kind", R"({"eq":[{"frequency":100,"kind":"shelf"}]})", "eq[0].kind"),
        fails("filter kind in another letter case", R"({"eq":[{"frequency":100,"kind":"Bell"}]})",
              "eq[0].kind"),
        fails("kind is read before frequency", R"({"eq":[{"kind":"x","frequency":"y"}]})",
              "eq[0].kind"),
        fails("band without frequency",
              R"({"eq":[{"gain":0,"q":1,"enabled":true,"dynamic":false,"threshold":-24,
                  "maxReduction":6,"kind":"bell","sections":2}]})",
              "eq[0].frequency"),
        fails("settings missing one key",
              R"({"settings":{"input":0,"low":0,"high":0,"threshold":0,"ratio":1,
                  "makeup":0,"ceiling":0,"bypass":0}})",
              "settings.mix"),
        fails("settings value null", R"({"settings":{"input":null}})", "settings.input"),
        fails("sound without width", R"({"sound":{"truePeak":true}})", "sound.width"),
        fails("export without dither", R"({"export":{"bits":24,"normalize":true}})",
              "export.dither"),
        fails("dynamics without release", R"({"dynamics":{"attack":10}})", "dynamics.release"),
        fails("profile without seconds",
              R"({"song":{"name":"S","rms":0,"peak":0,"low":0,"high":0,"crest":0}})",
              "song.seconds"),
        fails("stem without id", R"({"stems":[{"name":"a","fileName":"a"}]})", "stems[0].id"),
        fails("stem id null", R"({"stems":[{"id":null,"name":"a","fileName":"a"}]})",
              "stems[0].id"),
        fails(
            "malformed stem id",
            R"({"stems":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964F","name":"a","fileName":"a"}]})",
            "stems[0].id"),
        fails(
            "stem id with braces",
            R"({"stems":[{"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","name":"a","fileName":"a"}]})",
            "stems[0].id"),
        fails(
            "stem id with an embedded NUL",
            R"({"stems":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF\u0000","name":"a","fileName":"a"}]})",
            "stems[0].id"),
        fails("stem without fileName",
              R"({"stems":[{"id":")" + std::string(stemId) + R"(","name":"a"}]})",
              "stems[0].fileName"),
    };
    for (const auto& c : cases) runDecodeCase(c);
}

// The message from what() must contain the failing path, not just the path accessor.
TEST(SessionDecoding, ErrorTextNamesThePath) {
    try {
        decodeSession(R"({"eq":[{"frequency":1,"kind":"x"}]})");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_NE(std::string(error.what()).find("eq[0].kind"), std::string::npos);
    }
}

// A session touching every field, with stems and both profiles.
Session fullSession() {
    // The session uses non-default values throughout, so a field dropped in either direction would
    // show.
    Session s;
    s.version = 1;
    s.pluginRole = PluginRole::stem;
    s.mode = Mode::stems;
    // The emoji makes the round trip carry non-ASCII UTF-8 text.
    StemTrack drums("Drums 🥁", "Drums.wav");
    drums.level = -3.25;
    drums.pan = -0.4;
    drums.mute = true;
    drums.settings.threshold = -30.1f;
    drums.eq = {EQBand(40), EQBand(16000)};
    drums.eq[0].kind = FilterKind::highPass;
    drums.eq[0].sections = 4;
    drums.dynamics = {0.1, 2000};
    StemTrack bass("Bass", "Bass.aiff");
    bass.solo = true;
    // An emptied stem list must survive as an empty array, not come back as the default points.
    bass.eq.clear();
    s.stems = {drums, bass};
    s.settings = {1.5f, -2.25f, 3.1f, -20, 2.5f, 1, -0.3f, 87.5f, 1};
    // The reference sets all three optional fields (lufs, truePeak, channelCount), while the song
    // below sets none.
    s.reference = Profile{"Ref.mp3", -9.87654321, -0.1, -2, -11, 9.3, 201.5, -8.2, 0.4, 2};
    s.song = Profile{"Song.wav", -14, -1.5, -4, -12, 12.5, 180};
    s.influence = 33.3;
    s.preserveDynamics = false;
    s.targetRMS = -11.1;
    s.targetLUFS = -9.9;
    s.loudnessMode = LoudnessMode::lufs;
    // Indexes 2 and 5 rely on the session starting with the six default points.
    s.eq[2].dynamic = true;
    s.eq[2].threshold = -40;
    s.eq[2].maxReduction = 12;
    s.eq[5].kind = FilterKind::notch;
    s.eq[5].enabled = false;
    // A full-precision double checks that doubles are written without loss.
    s.eq[5].q = 0.7071067811865476;
    s.dynamics = {2.5, 450};
    s.sound = {false, 137.5};
    s.exportOptions = {16, false, false};
    return s;
}

TEST(SessionEncoding, FullRoundTripKeepsEveryField) {
    const Session original = fullSession();
    const std::string text = encodeSession(original);
    const Session decoded = decodeSession(text);
    EXPECT_EQ(decoded, original);
    // Re-encoding the decoded session gives identical text, so writing is stable.
    EXPECT_EQ(encodeSession(decoded), text);
    // Chain values are written in their shortest float form, not as widened doubles.
    EXPECT_NE(text.find(R"("threshold":-30.1,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("high":3.1,)"), std::string::npos) << text;
}

TEST(SessionEncoding, KeysInDeclarationOrderOptionalsOnlyWhenPresent) {
    Session s = fullSession();
    // With lufs removed, the song profile has no optional fields, so the key list below ends at
    // seconds.
    s.song->lufs.reset();
    // ordered_json keeps keys in document order, which is what this test checks.
    const auto document = nlohmann::ordered_json::parse(encodeSession(s));
    auto keys = [](const nlohmann::ordered_json& object) {
        std::vector<std::string> list;
        for (const auto& item : object.items()) list.push_back(item.key());
        return list;
    };
    using Keys = std::vector<std::string>;
    EXPECT_EQ(keys(document),
              (Keys{"version", "pluginRole", "mode", "stems", "settings", "reference", "song",
                    "influence", "preserveDynamics", "targetRMS", "targetLUFS", "loudnessMode",
                    "eq", "dynamics", "sound", "export"}));
    EXPECT_EQ(keys(document["stems"][0]), (Keys{"id", "name", "fileName", "level", "pan", "mute",
                                                "solo", "settings", "eq", "dynamics"}));
    EXPECT_EQ(keys(document["settings"]), (Keys{"input", "low", "high", "threshold", "ratio",
                                                "makeup", "ceiling", "mix", "bypass"}));
    EXPECT_EQ(keys(document["eq"][0]), (Keys{"frequency", "gain", "q", "enabled", "dynamic",
                                             "threshold", "maxReduction", "kind", "sections"}));
    EXPECT_EQ(keys(document["reference"]), (Keys{"name", "rms", "peak", "low", "high", "crest",
                                                 "seconds", "lufs", "truePeak", "channelCount"}));
    EXPECT_EQ(keys(document["song"]),
              (Keys{"name", "rms", "peak", "low", "high", "crest", "seconds"}));
    EXPECT_EQ(keys(document["sound"]), (Keys{"truePeak", "width"}));
    EXPECT_EQ(keys(document["export"]), (Keys{"bits", "dither", "normalize"}));
    EXPECT_EQ(keys(document["dynamics"]), (Keys{"attack", "release"}));
    // The id is written as a plain string.
    EXPECT_EQ(document["stems"][0]["id"], document["stems"][0]["id"].get<std::string>());
    EXPECT_TRUE(document["stems"][1]["eq"].is_array());
    EXPECT_TRUE(document["stems"][1]["eq"].empty());

    // A default session writes no profile keys but still writes an empty stems array. Its version
    // is written as an integer, not as 1.0.
    const auto plain = nlohmann::ordered_json::parse(encodeSession(Session{}));
    EXPECT_FALSE(plain.contains("reference"));
    EXPECT_FALSE(plain.contains("song"));
    EXPECT_TRUE(plain["stems"].is_array());
    EXPECT_EQ(plain["version"].get<int>(), 1);
    EXPECT_TRUE(plain["version"].is_number_integer());
}

TEST(SessionEncoding, NonFiniteNumbersCannotBeWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case sets one field to NaN or an infinity and names the path the EncodingError must
    // carry.
    const std::pair<std::function<void(Session&)>, const char*> cases[] = {
        {[](Session& s) { s.settings.ratio = std::numeric_limits<float>::quiet_NaN(); },
         "settings.ratio"},
        {[=](Session& s) { s.influence = inf; }, "influence"},
        {[=](Session& s) {
             // The second stem's eq is empty in fullSession, so one band is added first to hold
             // the bad gain.
             s.stems[1].eq = {EQBand(100)};
             s.stems[1].eq[0].gain = -inf;
         },
         "stems[1].eq[0].gain"},
        {[=](Session& s) { s.reference->lufs = nan; }, "reference.lufs"},
        {[=](Session& s) { s.song->truePeak = inf; }, "song.truePeak"},
        {[=](Session& s) { s.sound.width = nan; }, "sound.width"},
        {[=](Session& s) { s.dynamics.release = inf; }, "dynamics.release"},
    };
    for (const auto& [mutate, path] : cases) {
        Session s = fullSession();
        mutate(s);
        // written stays empty when encoding throws.
        std::optional<std::string> written;
        try {
            written = encodeSession(s);
        } catch (const EncodingError& error) {
            EXPECT_EQ(error.path(), path);
        }
        // gtest streams the message only on failure, which happens only when written holds a
        // value, so dereferencing it there is sound.
        EXPECT_FALSE(written) << path << " was written as " << *written;
    }
}

TEST(SessionEncoding, TextThatIsNotUtf8CannotBeWritten) {
    Session s;
    // A lone lead byte is not valid UTF-8, so writing must throw instead of producing broken JSON.
    s.stems.emplace_back("\xc3", "a.wav");
    EXPECT_THROW(encodeSession(s), EncodingError);
}

TEST(SessionEncoding, EmbeddedDocumentFormMatchesTheText) {
    const Session s = fullSession();
    // The embedded form passes through dump and parse before decoding, so it must be a plain JSON
    // value equal in content to the text form.
    const nlohmann::json embedded = nlohmann::json::parse(sessionToJson(s).dump());
    EXPECT_EQ(sessionFromJson(embedded), s);
    // A JSON array is rejected with a DecodingError, since the session must be an object.
    EXPECT_THROW(sessionFromJson(nlohmann::json::array()), DecodingError);
}

} // namespace
} // namespace kovix::models
