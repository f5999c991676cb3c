// The 0.1 s poll on the virtual clock, with the real effect unit rendering between ticks: its
// order of work (restored state before host automation), the readouts fed ten times a second
// with the unit's meters, the signal status and the live-analysis progress.
#include "ModelTestSupport.h"

#include <QSignalSpy>

#include <cmath>
#include <numbers>

namespace kovix::workflow::test {
namespace {

// The readouts show levels to 0.1 dB, rounded half away from zero.
float tenth(float value) {
    return std::round(value * 10.0f) / 10.0f;
}

TEST(Poll, AdoptsRestoredStateBeforeHostAutomation) {
    PluginFixture f;
    f.makeModel();
    models::Session restored;
    restored.eq[0].gain = 3;
    restored.influence = 20;
    f.restore(models::encodeSession(restored));
    f.automate(KMAddressBandBase + 1, 7); // after the restore, before the poll
    f.advance(100ms);
    // Restore first, then the automation read over it; the other way round would leave 3.
    EXPECT_EQ(f.model->session().eq[0].gain, 7);
    EXPECT_EQ(f.model->session().influence, 20);
    EXPECT_FALSE(f.model->canUndo()); // adoptions are no steps
}

TEST(Poll, FeedsTheReadoutsTenTimesASecond) {
    PluginFixture f;
    f.allocate(48000, 2);
    f.makeModel();
    QSignalSpy published(&f.model->readout(), &readouts::PlaybackReadout::snapshotChanged);
    EXPECT_EQ(f.model->signalReadout().snapshot().text, "Warte auf Audio aus der DAW");

    float previousPeak = -180;
    for (int tick = 1; tick <= 10; ++tick) {
        const float amplitude = 0.04f * static_cast<float>(tick); // a louder sine every tick
        f.play(4800, [&](std::uint64_t n) {
            return amplitude * std::sin(2 * std::numbers::pi_v<float> * 1000.0f *
                                        static_cast<float>(n) / 48000.0f);
        });
        f.advance(100ms);
        SCOPED_TRACE(tick);
        ASSERT_EQ(published.count(), tick);
        const auto& shown = f.model->readout().snapshot();
        EXPECT_EQ(f.model->outputPeak(), f.unit->outputPeak());
        EXPECT_EQ(shown.peak, tenth(f.unit->outputPeak()));
        EXPECT_GT(shown.peak, previousPeak); // the latest block's peak, not a held one
        previousPeak = shown.peak;
        EXPECT_EQ(shown.rms, tenth(f.unit->outputRMS()));
        EXPECT_EQ(shown.lufs, tenth(f.unit->outputLUFS()));
        const auto spectrum = f.unit->spectrum();
        EXPECT_EQ(shown.spectrum, std::vector<float>(spectrum.begin(), spectrum.end()));
        EXPECT_EQ(f.model->signalReadout().snapshot().text, "Signal aus der DAW kommt an");
    }
    f.advance(1100ms); // the host stopped playing
    EXPECT_EQ(f.model->signalReadout().snapshot().text,
              "Audiofluss pausiert – in der DAW abspielen");
}

TEST(Poll, ShowsWholeSecondsOfALiveAnalysisOnlyWhenTheyChange) {
    PluginFixture f;
    f.allocate(8000, 2);
    f.makeModel().liveAnalysis();
    f.advance(200ms); // nothing measured yet: the start text stays
    EXPECT_EQ(f.model->status(), "Jetzt den Song in der DAW von Anfang bis Ende abspielen.");

    QSignalSpy status(f.model.get(), &MasterModel::statusChanged);
    f.play(99200, [](std::uint64_t) { return 0.1f; }); // 12.4 s
    f.advance(500ms);
    EXPECT_EQ(f.model->status(), "Analyse läuft: 12 Sekunden – Song vollständig abspielen.");
    EXPECT_EQ(status.count(), 1);
    f.play(2400, [](std::uint64_t) { return 0.1f; }); // 12.7 s
    f.advance(100ms);
    EXPECT_EQ(f.model->status(), "Analyse läuft: 13 Sekunden – Song vollständig abspielen.");
    EXPECT_EQ(status.count(), 2);
}

TEST(Poll, ApplicationFeedsOnlyTheMasterReadoutFromItsMeterFields) {
    AppFixture f;
    QSignalSpy published(&f.model->readout(), &readouts::PlaybackReadout::snapshotChanged);
    f.advance(1s);
    // Not measured: -180 dB levels, no reduction, correlation 1, no dynamic bands or spectrum.
    EXPECT_EQ(f.model->readout().snapshot(), readouts::PlaybackReadout::Snapshot());
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(f.model->signalReadout().snapshot(), readouts::PluginSignalReadout::Snapshot());
}

TEST(Poll, StopsWithTheModel) {
    PluginFixture f;
    f.allocate(48000, 2);
    f.makeModel().liveAnalysis();
    models::Settings settings = f.model->editSettings();
    settings.input = 1;
    f.model->setEditSettings(settings);
    f.model->changed();
    f.model.reset(); // the pending commit and the timer go with it; the analysis stops
    f.play(4800, [](std::uint64_t) { return 0.1f; });
    EXPECT_EQ(f.unit->analysis().seconds, 0);
    f.advance(1s); // nothing left to run but the unit's own gesture release
    EXPECT_EQ(f.gestures.back().type, ParameterEventType::release);
}

} // namespace
} // namespace kovix::workflow::test
