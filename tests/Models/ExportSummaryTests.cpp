// The German export summary, also under a process locale with a decimal comma.
#include "ExportResult.h"
#include "SessionJson.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace kovix::models {
namespace {

// Baseline result. The rms of −9.96 shows as −10.0 at one decimal, and the true peak of −1.1 shows
// as −1.10 at two.
ExportResult songResult() {
    ExportResult r;
    r.filename = "Song.wav";
    r.profile = Profile{.name = "Song.wav",
                        .rms = -9.96,
                        .peak = -0.5,
                        .low = -3,
                        .high = -10,
                        .crest = 9.5,
                        .seconds = 180,
                        .lufs = -9.2,
                        .truePeak = -1.1,
                        .channelCount = 2};
    r.target = -10;
    r.mode = "RMS";
    r.bits = 24;
    r.normalized = true;
    r.ceiling = -1;
    return r;
}

// Closing note when the measured value lies within 0.2 of the target, boundaries included.
const std::string met = "Lautheitsziel erreicht (±0,2).";
const std::string notMet =
    "Lautheitsziel nicht vollständig erreichbar. Spitzenbegrenzung und Regelbereich haben Vorrang.";
const std::string unnormalized = "Ohne Ziel-Normalisierung exportiert.";

// Shared by the C-locale test and the German-locale test, so the same exact strings prove the
// summary ignores the process locale. A missing LUFS prints −180.0 and, in LUFS mode, misses a −14
// target. A missing true peak falls back to the sample peak of −0.50. An rms of −0.04 keeps its
// minus sign as −0.0, an unknown mode name is printed as given, and an unnormalized export always
// gets its own note.
void expectSummaries() {
    EXPECT_EQ(songResult().summary(),
              "Song.wav · 24 Bit\nRMS: -10.0 dBFS · LUFS-I: -9.2\n"
              "True Peak (4×): -1.10 dBTP · Ziel: -10.0 RMS\n" +
                  met);

    ExportResult lufsAbsent = songResult();
    lufsAbsent.mode = "LUFS";
    lufsAbsent.target = -14;
    lufsAbsent.profile.lufs.reset();
    EXPECT_EQ(lufsAbsent.summary(),
              "Song.wav · 24 Bit\nRMS: -10.0 dBFS · LUFS-I: -180.0\n"
              "True Peak (4×): -1.10 dBTP · Ziel: -14.0 LUFS\n" +
                  notMet);

    ExportResult samplePeak = songResult();
    samplePeak.profile.truePeak.reset();
    samplePeak.bits = 16;
    EXPECT_EQ(samplePeak.summary(),
              "Song.wav · 16 Bit\nRMS: -10.0 dBFS · LUFS-I: -9.2\n"
              "True Peak (4×): -0.50 dBTP · Ziel: -10.0 RMS\n" +
                  met);

    ExportResult quietSign = songResult();
    quietSign.profile.rms = -0.04;
    quietSign.normalized = false;
    quietSign.mode = "Irgendwas";
    EXPECT_EQ(quietSign.summary(),
              "Song.wav · 24 Bit\nRMS: -0.0 dBFS · LUFS-I: -9.2\n"
              "True Peak (4×): -1.10 dBTP · Ziel: -10.0 Irgendwas\n" +
                  unnormalized);
}

TEST(ExportSummary, ExactText) {
    expectSummaries();
}

// Only the note after the last line break is compared. LUFS mode measures lufs, and any other mode
// text, including lowercase "lufs", measures rms. So "lufs" with rms −14 against −14 is met, NaN
// never meets, and without normalization the note is fixed whatever the values.
TEST(ExportSummary, ClosingNote) {
    struct Row {
        const char* what;
        const char* mode;
        double rms;
        double lufs;
        double target;
        bool normalized;
        // Refers to the file-scope note strings, which outlive the rows.
        const std::string& note;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"exactly 0.2 below", "RMS", -10.2, -30, -10, true, met},
        {"exactly 0.2 above in LUFS", "LUFS", -30, -13.8, -14, true, met},
        {"just beyond 0.2", "RMS", -10.21, -10, -10, true, notMet},
        {"LUFS mode ignores rms", "LUFS", -14, -10, -14, true, notMet},
        {"mode compared exactly", "lufs", -14, -10, -14, true, met},
        {"NaN never meets", "RMS", nan, -14, -14, true, notMet},
        {"far off without normalisation", "RMS", -30, -30, -8, false, unnormalized},
        {"met without normalisation", "RMS", -10, -10, -10, false, unnormalized},
    };
    for (const Row& row : rows) {
        ExportResult r = songResult();
        r.mode = row.mode;
        r.profile.rms = row.rms;
        r.profile.lufs = row.lufs;
        r.target = row.target;
        r.normalized = row.normalized;
        const std::string text = r.summary();
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), row.note) << row.what;
    }
}

// Restores the C locale even when a check fails.
class GermanLocale : public ::testing::Test {
protected:
    // Either locale name is accepted. The snprintf probe then confirms that a decimal comma is
    // really in effect, so the tests below really run under it. A FAIL here skips the test body.
    void SetUp() override {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
            std::setlocale(LC_ALL, "de_DE") == nullptr)
            FAIL() << "German locale missing: scripts/install-deps.sh generates de_DE.UTF-8";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the locale does not use a decimal comma";
    }
    // Resets to the C locale after every test, failed ones included, so later tests in the process
    // see the default.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(GermanLocale, SummaryKeepsTheFullStop) {
    expectSummaries();
}

// Encoding must write 33.5 with a full stop and round-trip exactly. Decoding must read −12.75 with
// a full stop, and the version 2.0 must come back as the integer 2.
TEST_F(GermanLocale, SessionDocumentKeepsTheFullStop) {
    Session s;
    s.influence = 33.5;
    s.settings.ratio = 2.25f;
    const std::string text = encodeSession(s);
    EXPECT_NE(text.find("\"influence\":33.5"), std::string::npos) << text;
    const Session back = decodeSession(text);
    EXPECT_EQ(back, s);
    EXPECT_EQ(decodeSession(R"({"targetRMS":-12.75})").targetRMS, -12.75);
    EXPECT_EQ(decodeSession(R"({"version":2.0})").version, 2);
}

} // namespace
} // namespace kovix::models
