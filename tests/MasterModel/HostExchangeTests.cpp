// The model bound to the real effect unit, with a fake host that records gestures and automates
// through the parameter tree: construction from what the unit holds, edits reaching the host as
// gestures, host automation and restored state adopted by the poll without undo steps of their
// own, and the model's own writes never taken for host changes.
#include "ModelTestSupport.h"
#include "StoredSession.h"

#include <QSignalSpy>

#include <cmath>

namespace kovix::workflow::test {
namespace {

constexpr std::uint32_t band0Gain = KMAddressBandBase + 1;

void setBandGain(MasterModel& model, int band, double gain) {
    models::EQBand edited = model.editEQ()[band];
    edited.gain = gain;
    model.setBand(band, edited);
}

TEST(HostExchange, ConstructionTakesSnapshotElseStoredStateElseDefaultsWithEngineValues) {
    models::Session document;
    document.influence = 40;
    document.reference = songProfile(-12, 9, -3, -20);
    document.eq[0].gain = 3;
    const std::string json = models::encodeSession(document);

    {
        SCOPED_TRACE("snapshot");
        PluginFixture f;
        models::Session snapshot = document;
        snapshot.influence = 30;
        f.unit->setSessionSnapshot(snapshot);
        f.automate(band0Gain, 5); // the engine's values win over the snapshot's
        const models::Session& session = f.makeModel().session();
        EXPECT_EQ(session.influence, 30);
        EXPECT_EQ(session.reference, document.reference);
        EXPECT_EQ(session.eq[0].gain, 5);
    }
    {
        SCOPED_TRACE("stored state without a snapshot");
        PluginFixture f;
        f.restore(json);
        f.unit->setSessionSnapshot(std::nullopt);
        const models::Session& session = f.makeModel().session();
        EXPECT_EQ(session.influence, 40);
        EXPECT_EQ(session.eq[0].gain, 3);
    }
    {
        SCOPED_TRACE("defaults");
        PluginFixture f;
        f.automate(KMThreshold, -30);
        const models::Session& session = f.makeModel().session();
        models::Session expected;
        expected.settings.threshold = -30;
        EXPECT_EQ(session, expected);
    }
    // Nothing of construction is an undo step, handed to the host or adopted by the poll.
    PluginFixture f;
    f.restore(json);
    f.makeModel();
    f.advance(1s);
    EXPECT_FALSE(f.model->canUndo());
    EXPECT_FALSE(f.model->canRedo());
    EXPECT_TRUE(f.gestures.empty());
    EXPECT_EQ(f.model->session().eq[0].gain, 3);
}

TEST(HostExchange, EditBurstIsOneGestureReleasedAfterTheLastWrite) {
    PluginFixture f;
    f.makeModel();
    for (const double gain : {1.0, 2.0, 3.0}) {
        setBandGain(*f.model, 0, gain);
        f.advance(100ms);
    }
    const std::vector<Gesture> edits = {{band0Gain, 0, ParameterEventType::touch},
                                        {band0Gain, 1, ParameterEventType::value},
                                        {band0Gain, 2, ParameterEventType::value},
                                        {band0Gain, 3, ParameterEventType::value}};
    EXPECT_EQ(f.gestures, edits);
    f.advance(199ms); // 0.299 s after the last write
    EXPECT_EQ(f.gestures.size(), 4u);
    f.advance(1ms);
    ASSERT_EQ(f.gestures.size(), 5u);
    EXPECT_EQ(f.gestures.back(), (Gesture{band0Gain, 3, ParameterEventType::release}));

    // The release moved the revision; the poll takes it for nothing.
    f.advance(1s);
    EXPECT_EQ(f.model->session().eq[0].gain, 3);
    EXPECT_EQ(f.unit->sessionSnapshot()->eq[0].gain, 3);
    f.model->undo();
    EXPECT_EQ(f.model->session().eq[0].gain, 0);
    EXPECT_EQ(f.engineValue(band0Gain), 0); // the undo is a gesture too
    EXPECT_EQ(f.gestures[5], (Gesture{band0Gain, 3, ParameterEventType::touch}));
    EXPECT_FALSE(f.model->canUndo());
}

TEST(HostExchange, HostAutomationIsAdoptedAfterPendingEditsAreCommitted) {
    PluginFixture f;
    f.makeModel();
    models::Settings settings = f.model->editSettings();
    settings.input = 2;
    f.model->setEditSettings(settings);
    f.model->changed();
    f.advance(50ms); // the edit is pending when the host automates
    QSignalSpy canUndo(f.model.get(), &MasterModel::canUndoChanged);

    f.automate(band0Gain, -4.5f);
    f.advance(50ms); // one poll
    EXPECT_EQ(f.model->session().eq[0].gain, -4.5);
    EXPECT_EQ(f.model->session().settings.input, 2);
    EXPECT_GE(canUndo.count(), 1); // the pending edit was committed by the poll
    f.advance(1s);

    // The adoption is the new base, no step of its own: one undo goes back before the edit.
    f.model->undo();
    EXPECT_EQ(f.model->session().settings.input, 0);
    EXPECT_EQ(f.model->session().eq[0].gain, 0);
    EXPECT_FALSE(f.model->canUndo());
}

// A host change between two polls must survive a window edit made before the next poll.
TEST(HostExchange, HostAutomationJustBeforeAnEditIsStillAdopted) {
    PluginFixture f;
    f.makeModel();
    f.automate(KMAddressWidth, 150);
    setBandGain(*f.model, 0, 2); // hands over before the poll has seen the host's width
    f.advance(100ms);
    EXPECT_EQ(f.model->session().sound.width, 150);
    EXPECT_EQ(f.model->session().eq[0].gain, 2);
    EXPECT_EQ(f.engineValue(KMAddressWidth), 150);
    f.advance(1s);
    f.model->undo(); // the edit was committed before the adoption
    EXPECT_EQ(f.model->session().eq[0].gain, 0);
}

TEST(HostExchange, EchoesOfTheModelsOwnValuesAreNotAdopted) {
    PluginFixture f;
    f.makeModel();
    setBandGain(*f.model, 0, 6);
    f.advance(1s); // committed, released

    QSignalSpy writes(f.model.get(), &MasterModel::sessionChanged);
    f.automate(band0Gain, 6); // the host plays the value back
    f.automate(KMThreshold, -18);
    f.advance(200ms);
    EXPECT_EQ(writes.count(), 0);
    f.model->undo();
    EXPECT_EQ(f.model->session().eq[0].gain, 0);
    EXPECT_FALSE(f.model->canUndo()); // no step came from the echo
}

TEST(HostExchange, RestoredStateReplacesTheSessionInvalidStateIsIgnored) {
    PluginFixture f;
    f.makeModel();
    setBandGain(*f.model, 0, 2);
    f.advance(100ms); // pending

    models::Session restored;
    restored.influence = 10;
    restored.eq[1].gain = -6;
    f.restore(models::encodeSession(restored));
    f.advance(100ms);
    EXPECT_EQ(f.model->session(), restored);
    EXPECT_EQ(f.engineValue(KMAddressBandBase + 11), -6);
    f.model->undo(); // back before the pending edit
    EXPECT_EQ(f.model->session().eq[0].gain, 0);
    EXPECT_EQ(f.model->session().influence, 65);
    f.model->redo();

    const QString status = f.model->status();
    QSignalSpy writes(f.model.get(), &MasterModel::sessionChanged);
    models::Session invalid = restored;
    invalid.influence = 500;
    f.restore(models::encodeSession(invalid));
    f.restore("{\"eq\": 7}");
    f.advance(1s);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(f.model->status(), status);
    EXPECT_FALSE(f.model->error());
    EXPECT_EQ(f.model->session().influence, 10);

    // A later valid state is still adopted.
    restored.influence = 90;
    f.restore(models::encodeSession(restored));
    f.advance(100ms);
    EXPECT_EQ(f.model->session().influence, 90);
}

// The saved document follows the export options through the change step, in the Stem role too,
// where no view shows them.
TEST(HostExchange, SavedStateFollowsExportOptionsAndTheirUndo) {
    PluginFixture f;
    f.makeModel().setPluginRole(models::PluginRole::stem);
    f.advance(1s);
    auto savedBits = [&f] { // what the host would save now
        const platform::StateDictionary state = f.unit->fullState().value();
        return storedSession(*state.at("KMSession").bytes()).value().exportOptions.bits;
    };
    ASSERT_EQ(savedBits(), 24);
    models::ExportOptions sixteen;
    sixteen.bits = 16;
    f.model->setExportOptions(sixteen);
    EXPECT_EQ(savedBits(), 16);
    f.advance(1s);
    f.model->undo();
    EXPECT_EQ(f.model->session().exportOptions.bits, 24);
    EXPECT_EQ(savedBits(), 24);
    f.model->redo();
    EXPECT_EQ(savedBits(), 16);
}

TEST(HostExchange, LiveAnalysisOfNoiseGivesTheSongOfSilenceTheHint) {
    PluginFixture f;
    f.allocate(48000, 2);
    f.makeModel();
    f.model->liveAnalysis();
    EXPECT_TRUE(f.model->analyzing());
    EXPECT_EQ(f.model->analysisMessage(), "Messung gestartet – jetzt in der DAW abspielen.");
    std::uint32_t state = 1;
    f.play(96000, [&](std::uint64_t) { // 2 s of noise at about -15 dB RMS
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.6f;
    });
    f.model->liveAnalysis();
    ASSERT_TRUE(f.model->session().song);
    const models::Profile& song = *f.model->session().song;
    EXPECT_EQ(song.name, "DAW-Gesamtsumme");
    EXPECT_TRUE(song.usable());
    EXPECT_NEAR(song.seconds, 2, 0.02);
    EXPECT_NEAR(song.rms, 20 * std::log10(0.6 / std::sqrt(12.0)), 0.5);
    EXPECT_EQ(song.channelCount, 2);
    EXPECT_EQ(f.unit->sessionSnapshot()->song, song);
    EXPECT_EQ(f.model->status(), "Signal aus der DAW analysiert. Vorschlag kann berechnet werden.");
    f.model->suggest();
    EXPECT_FALSE(f.model->error());

    f.model->liveAnalysis(); // a new measurement clears the song
    EXPECT_FALSE(f.model->session().song);
    f.play(96000, [](std::uint64_t) { return 0.0f; });
    f.model->liveAnalysis();
    EXPECT_FALSE(f.model->analyzing());
    EXPECT_FALSE(f.model->session().song);
    EXPECT_EQ(f.model->analysisMessage(),
              "Keine auswertbare Aufnahme. Oben den Eingangsstatus prüfen, dann Analyse starten "
              "und mindestens eine Sekunde hörbares Audio in der DAW abspielen. Das Plugin muss auf "
              "der hörbaren Spur oder dem Stereo-Ausgang liegen.");
    EXPECT_EQ(f.model->status(), "Analyse ohne auswertbares Signal beendet – Hinweis in Feld 01.");

    AppFixture app; // nothing to measure without a unit
    app.model->liveAnalysis();
    EXPECT_FALSE(app.model->analyzing());
}

TEST(HostExchange, BandCommandsKeepTheirLimits) {
    PluginFixture f;
    MasterModel& model = f.makeModel();
    EXPECT_EQ(model.addBand(5, 25), 6);
    EXPECT_EQ(model.editEQ()[6].frequency, 20);
    EXPECT_EQ(model.editEQ()[6].gain, 18);
    EXPECT_EQ(f.engineValue(KMAddressBandCount), 7);
    while (model.editEQ().size() < 15) model.addBand(30000, -30);
    EXPECT_EQ(model.editEQ().back().frequency, 20000);
    EXPECT_EQ(model.editEQ().back().gain, -18);
    EXPECT_EQ(model.addBand(), 15);
    const auto full = model.session();
    EXPECT_EQ(model.addBand(), std::nullopt);
    EXPECT_EQ(model.session(), full);

    models::EQBand band(1234);
    band.gain = 5;
    band.dynamic = true;
    band.q = 3;
    model.setBand(2, band);
    model.resetBand(2);
    EXPECT_EQ(model.editEQ()[2], models::EQBand(1234));
    EXPECT_EQ(f.engineValue(KMAddressBandBase + 20), 1234);

    f.advance(1s);
    const std::size_t sent = f.gestures.size();
    QSignalSpy writes(&model, &MasterModel::sessionChanged);
    model.setBand(2, models::EQBand(1234)); // equal: nothing happens
    models::EQBand invalid(1000);
    invalid.q = 0.1;
    model.setBand(0, invalid);
    model.setBand(16, band);
    model.setBand(-1, band);
    model.removeBand(16);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(f.gestures.size(), sent);

    model.resetEQ();
    while (model.editEQ().size() > 1) model.removeBand(0);
    model.removeBand(0); // the last band stays
    ASSERT_EQ(model.editEQ().size(), 1u);
    EXPECT_EQ(model.editEQ()[0].frequency, 12000);
    EXPECT_EQ(f.engineValue(KMAddressBandCount), 1);
}

TEST(HostExchange, RoleSwitchesAndReset) {
    PluginFixture f;
    MasterModel& model = f.makeModel();
    QSignalSpy status(&model, &MasterModel::statusChanged);
    QSignalSpy writes(&model, &MasterModel::sessionChanged);
    for (const char* nothing : {"Master", "stem", ""})
        model.setPluginRole(models::pluginRoleFromRawValue(nothing));
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(writes.count(), 0);

    model.setPluginRole(models::PluginRole::stem);
    EXPECT_TRUE(model.pluginStem());
    EXPECT_EQ(f.engineValue(KMAddressRole), 1);
    EXPECT_EQ(model.editingName(), "Stem / Einzelspur");
    EXPECT_EQ(model.status(),
              "Stem / Einzelspur: EQ und Kompressor ohne Master-Limiter. "
              "Wiedergabe, Panorama und Solo übernimmt die DAW.");
    model.setPluginRole(models::PluginRole::stem);
    EXPECT_EQ(status.count(), 1);

    models::Session edited = model.session();
    edited.settings.ratio = 4;
    edited.sound.width = 150;
    edited.dynamics.attack = 50;
    model.setSession(edited);
    model.changed();
    model.reset();
    EXPECT_EQ(model.session().settings, models::StemTrack::defaultSettings()); // ratio 1
    EXPECT_EQ(model.session().sound, models::SoundSettings());
    EXPECT_EQ(model.session().dynamics, models::DynamicsSettings());
    EXPECT_EQ(f.engineValue(KMRatio), 1);
    EXPECT_EQ(model.status(), "Klangbearbeitung zurückgesetzt: Stem / Einzelspur");

    model.setPluginRole(models::PluginRole::master);
    model.reset();
    EXPECT_EQ(model.session().settings.ratio, 1.5f);
    EXPECT_EQ(model.status(), "Klangbearbeitung zurückgesetzt: Master-Summe");

    AppFixture app;
    app.model->setPluginRole(models::PluginRole::stem);
    EXPECT_EQ(app.model->session().pluginRole, models::PluginRole::master);
}

TEST(HostExchange, SettingsAreClampedOnceAndEditedChannelFollowsTheSelection) {
    AppFixture f;
    QSignalSpy writes(f.model.get(), &MasterModel::sessionChanged);
    f.model->changed(); // in range: no write
    EXPECT_EQ(writes.count(), 0);
    models::Settings wild = f.model->editSettings();
    wild.makeup = 40;
    wild.ratio = NAN;
    f.model->setEditSettings(wild);
    f.model->changed();
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(f.model->session().settings.makeup, 24);
    EXPECT_EQ(f.model->session().settings.ratio, 1.5f);

    models::Session stems = f.model->session();
    stems.mode = models::Mode::stems;
    stems.stems.emplace_back("Vox", "Vox.wav");
    stems.song = songProfile(-20, 12, 0, 0);
    f.model->setSession(stems);
    f.model->setSelectedStemID(models::Uuid::random()); // no such stem: the master
    EXPECT_EQ(f.model->editingName(), "Master-Summe");
    f.model->setEditDynamics({50, 500});
    EXPECT_EQ(f.model->session().dynamics.attack, 50);
    EXPECT_TRUE(f.model->session().song); // a master edit keeps the song

    f.model->setSelectedStemID(stems.stems[0].id);
    EXPECT_EQ(f.model->editingName(), "Vox");
    f.model->setEditDynamics({0.05, 500}); // invalid: dropped
    EXPECT_EQ(f.model->session().stems[0].dynamics, models::DynamicsSettings());
    EXPECT_TRUE(f.model->session().song);
    f.model->setEditDynamics({20, 500});
    EXPECT_EQ(f.model->session().stems[0].dynamics.attack, 20);
    EXPECT_FALSE(f.model->session().song); // a stem edit makes the stem sum's song stale
    EXPECT_EQ(f.model->graphSampleRate(), 48000);

    PluginFixture plugin;
    plugin.allocate(96000, 2);
    EXPECT_EQ(plugin.makeModel().graphSampleRate(), 96000);
}

} // namespace
} // namespace kovix::workflow::test
