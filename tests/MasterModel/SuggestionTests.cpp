// The mastering suggestion through the model: expected values are worked out by hand from the
// suggestion's rules (shelves and crest towards the reference by the influence, ratio from the
// crest excess, threshold 6 dB above the song's RMS, output gain to the loudness target).
#include "ModelTestSupport.h"

namespace kovix::workflow::test {
namespace {

// One row: influence in percent, the preserve flag, an optional reference, the song profile, and
// the expected low shelf, high shelf, ratio, threshold and output gain.
struct Case {
    const char* name;
    double influence;
    bool preserve;
    std::optional<models::Profile> reference;
    models::Profile song;
    float low, high, ratio, threshold, makeup;
};

models::Profile referenceProfile() {
    return songProfile(-10, 9, -8, -22);
}

TEST(Suggestion, SettingsFromSongReferenceAndTarget) {
    const models::Profile song = songProfile(-20, 12, -10, -25);
    // The rows fit these rules. The threshold is the song's first profile value + 6, kept within
    // -32..-8 (-45 gives -39 and shows -32). The gain is -16 minus that value, kept within ±24 (10
    // gives -26 and shows -24). The shelves move toward the reference by k and stop at ±6 (a
    // difference of 20 becomes 6).
    const std::vector<Case> cases = {
        // k = 0.65: low 2 * k, high 3 * k, crest target 12 - 3 * k = 10.05, excess 1.95.
        {"worked example", 65, true, referenceProfile(), song, 1.3f, 1.95f, 1.195f, -14, 4},
        // Crest target 10 without a reference: excess 2, ratio 1.3 + 2 / 5.
        {"no reference, preservation off", 65, false, std::nullopt, song, 0, 0, 1.7f, -14, 4},
        {"crest 30, preservation off", 65, false, std::nullopt, songProfile(-20, 30, 0, 0), 0, 0,
         3.0f, -14, 4},
        {"crest 30, preservation on", 65, true, std::nullopt, songProfile(-20, 30, 0, 0), 0, 0,
         1.6f, -14, 4},
        // Shelves stop at 6 dB; 100 % influence copies the reference's crest factor.
        {"shelves clamp", 100, true, songProfile(-10, 12, 0, -30), songProfile(-20, 12, -20, 0), 6,
         -6, 1, -14, 4},
        {"quiet song: threshold -32, gain +24", 65, true, std::nullopt, songProfile(-45, 12, 0, 0),
         0, 0, 1, -32, 24},
        {"loud song: threshold -8, gain -11", 65, true, std::nullopt, songProfile(-5, 12, 0, 0), 0,
         0, 1, -8, -11},
        {"gain beyond -24", 65, true, std::nullopt, songProfile(10, 12, 0, 0), 0, 0, 1, -8, -24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        models::Session session;
        session.influence = c.influence;
        session.preserveDynamics = c.preserve;
        session.reference = c.reference;
        session.song = c.song;
        // The ceiling and bypass set here must survive the suggestion, while mix and input are
        // expected back at 100 and 0.
        session.settings.ceiling = -0.5f;
        session.settings.bypass = 1;
        session.settings.input = 3;
        session.settings.mix = 40;
        // A copy of the EQ, to show that the suggestion leaves the bands untouched.
        const auto eq = session.eq;
        f.model->setSession(session);
        f.model->suggest();

        const models::Settings& s = f.model->session().settings;
        EXPECT_FLOAT_EQ(s.low, c.low);
        EXPECT_FLOAT_EQ(s.high, c.high);
        EXPECT_FLOAT_EQ(s.ratio, c.ratio);
        EXPECT_EQ(s.threshold, c.threshold);
        EXPECT_EQ(s.makeup, c.makeup);
        EXPECT_EQ(s.mix, 100);
        EXPECT_EQ(s.input, 0);
        EXPECT_EQ(s.ceiling, -0.5f);
        EXPECT_EQ(s.bypass, 1);
        EXPECT_EQ(f.model->session().eq, eq);
        EXPECT_EQ(f.model->status(),
                  "Vorschlag aktualisiert. Klangregler und Original/Master "
                  "lassen sich live vergleichen.");
        EXPECT_FALSE(f.model->error());
    }
}

// Measured -20 LUFS against a -14 LUFS target; a mono file plays 3.01 dB louder on two
// speakers, which only a unit with a mono bus does not do.
TEST(Suggestion, MonoLoudnessOffsetInLufsMode) {
    // Builds a LUFS-mode session whose song measures -20 LUFS, for a given channel count.
    const auto lufsSession = [](std::int64_t channels) {
        models::Session session;
        session.loudnessMode = models::LoudnessMode::lufs;
        session.song = songProfile(-20, 12, 0, 0);
        session.song->lufs = -20;
        session.song->channelCount = channels;
        return session;
    };
    // 3.0103 dB is 10 * log10(2); -14 - (-20 + 3.0103) = 2.9897, computed in double and then
    // narrowed to float.
    const float monoOnTwoSpeakers = static_cast<float>(-14 - (-20 + 3.01029995664));
    EXPECT_EQ(monoOnTwoSpeakers, 2.98970004336f);

    AppFixture app;
    app.model->setSession(lufsSession(1));
    app.model->suggest();
    EXPECT_EQ(app.model->session().settings.makeup, monoOnTwoSpeakers);
    app.model->setSession(lufsSession(2));
    app.model->suggest();
    EXPECT_EQ(app.model->session().settings.makeup, 6);

    // A plugin with a stereo bus applies the mono offset like the application does; only a mono
    // bus gets the full 6 dB.
    for (const std::uint32_t busChannels : {2u, 1u}) {
        PluginFixture plugin;
        plugin.allocate(48000, busChannels);
        plugin.makeModel().setSession(lufsSession(1));
        plugin.model->suggest();
        EXPECT_EQ(plugin.model->session().settings.makeup,
                  busChannels == 2 ? monoOnTwoSpeakers : 6.0f);
    }
}

TEST(Suggestion, RefusalsChangeNothing) {
    AppFixture f;
    models::Session session;
    session.settings.low = 2;
    session.song = songProfile(-20, 12, 0, 0);
    // 0.4 s is too short, so the suggestion refuses the song; the next check shows the session
    // unchanged, low shelf 2 included.
    session.song->seconds = 0.4; // too short to use
    f.model->setSession(session);
    f.model->suggest();
    EXPECT_EQ(f.model->error(), "Bitte zuerst deinen Song analysieren.");
    EXPECT_EQ(f.model->session(), session);

    f.model->clearError();
    session.song->seconds = 60;
    // The seconds are fine now, but LUFS mode needs a LUFS value that this profile lacks.
    session.loudnessMode = models::LoudnessMode::lufs; // the profile has no LUFS
    f.model->setSession(session);
    f.model->suggest();
    EXPECT_EQ(f.model->error(),
              "Bitte den Song einmal neu laden oder in der DAW neu analysieren, "
              "damit auch LUFS gemessen wird.");
    EXPECT_EQ(f.model->session(), session);
}

TEST(Suggestion, StemInTheHostKeepsItsOutputGainAndNeedsNoLufs) {
    PluginFixture f;
    f.makeModel().setPluginRole(models::PluginRole::stem);
    models::Session session = f.model->session();
    session.loudnessMode = models::LoudnessMode::lufs;
    session.song = songProfile(-20, 12, 0, 0);
    session.settings.makeup = -3;
    f.model->setSession(session);
    f.model->changed();
    f.model->suggest();
    EXPECT_FALSE(f.model->error());
    // In the stem role the output gain stays at -3 instead of the 4 that the loudness rule would
    // give, while the threshold still follows the RMS rule: -20 + 6.
    EXPECT_EQ(f.model->session().settings.makeup, -3);
    EXPECT_EQ(f.model->session().settings.threshold, -14);
    EXPECT_EQ(f.model->status(),
              "Stem-Klangvorschlag aktualisiert. Ausgangspegel bleibt "
              "erhalten; es wird kein Master-Lautheitsziel erzwungen.");
    // The master role still refuses a song without LUFS.
    f.model->setPluginRole(models::PluginRole::master);
    f.model->suggest();
    EXPECT_TRUE(f.model->error());
}

TEST(Suggestion, WritesTheMasterSumNotTheSelectedStem) {
    AppFixture f;
    models::Session session;
    session.mode = models::Mode::stems;
    session.stems.emplace_back("Drums", "Drums.wav");
    session.song = songProfile(-20, 12, 0, 0);
    f.model->setSession(session);
    // With a stem selected, the stemIndex check confirms the selection took hold.
    f.model->setSelectedStemID(session.stems[0].id);
    ASSERT_TRUE(f.model->stemIndex());

    f.model->suggest();
    // The suggestion drops the stem selection and writes to the master settings; the stem keeps
    // its default settings.
    EXPECT_FALSE(f.model->selectedStemID());
    EXPECT_EQ(f.model->session().settings.threshold, -14);
    EXPECT_EQ(f.model->session().stems[0].settings, models::StemTrack::defaultSettings());
}

TEST(Suggestion, InputEditsRecomputeOnlyWithAUsableSong) {
    PluginFixture f;
    f.makeModel();
    models::Session session = f.model->session();
    session.influence = 20;
    f.model->setSession(session);
    // Without a song the new influence only reaches the unit's stored session, and the settings
    // stay at their defaults.
    f.model->suggestionChanged(); // no song: only stored
    EXPECT_EQ(f.unit->sessionSnapshot()->influence, 20);
    EXPECT_EQ(f.model->session().settings, models::Settings());

    session.song = songProfile(-20, 12, 0, 0);
    f.model->setSession(session);
    f.model->suggestionChanged();
    EXPECT_EQ(f.model->session().settings.makeup, 4);
    // The output gain of 4 also reaches the effect unit's parameter, not just the model's session.
    EXPECT_EQ(f.engineValue(KMMakeup), 4); // through the change step to the unit
}

} // namespace
} // namespace kovix::workflow::test
