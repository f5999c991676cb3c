// Card 03 over real workflow models: its rows per situation, the influence and target texts
// under a German locale, the target fields' clamped commits (and the refusal of what is not
// finite), the button's enabled state, and a recomputed suggestion while the influence moves.
#include "ActionButton.h"
#include "CardTestSupport.h"
#include "Cards/SuggestionCard.h"
#include "SegmentedControl.h"
#include "SmoothSlider.h"
#include "Tooltips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

using namespace kovix::view;
namespace models = kovix::models;
using test::Commit;
using test::Situation;
using test::WindowFixture;
using namespace std::chrono_literals;

namespace {

using SuggestionWindow = test::CardWindow<SuggestionCard>;

// A measured song and a brighter, bassier reference: the suggestion moves with the influence.
models::Profile profile(const char* name, double low, double high) {
    // Only the name, low and high differ between profiles; the level, crest, length and channel
    // fields stay fixed. In influenceDragRecomputesTheSuggestion the song and the reference
    // therefore differ only in their low and high values.
    models::Profile measured;
    measured.name = name;
    measured.rms = -18;
    measured.peak = -1;
    measured.low = low;
    measured.high = high;
    measured.crest = 17;
    measured.seconds = 30;
    measured.lufs = -16;
    measured.channelCount = 2;
    return measured;
}

} // namespace

// Each private slot is a QtTest case. initTestCase runs once before all of them, and every case
// builds its own WindowFixture, so no session state carries over from one case to the next.
class SuggestionCardTests final : public QObject {
    Q_OBJECT

private slots:
    // Set once, before any case runs, because every expected text below uses German wording and a
    // decimal comma, as in "-16,0".
    void initTestCase() { test::useGermanLocale(); }

    // The screenshot column names the image to save. An empty string skips the screenshot, so only
    // the application stereo and plug-in Stem rows produce one.
    void rowsFollowTheSituation_data() {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("application stereo")
            << Situation::ApplicationStereo << "03  MASTERING-VORSCHLAG"
            << "card03-application";
        QTest::newRow("application stems")
            << Situation::ApplicationStems << "03  MASTERING-VORSCHLAG" << QString();
        QTest::newRow("plug-in Master")
            << Situation::PluginMaster << "03  MASTERING-VORSCHLAG" << QString();
        QTest::newRow("plug-in Stem")
            << Situation::PluginStem << "03  KLANG-VORSCHLAG FÜR DIESE SPUR"
            << "card03-plugin-stem";
    }
    // Only the plug-in Stem situation swaps the target rows, loudness picker and targets note for
    // the stem note. The dynamics checkbox and the suggest button appear in all four situations.
    void rowsFollowTheSituation() {
        QFETCH(Situation, situation);
        QFETCH(QString, heading);
        QFETCH(QString, screenshot);
        WindowFixture fixture(situation);
        SuggestionWindow shown(fixture);
        const bool stemRole = situation == Situation::PluginStem;

        QCOMPARE(shown.find<QLabel>(QStringLiteral("cardHeading"))->text(), heading);
        // A fresh session shows an influence of 65 % in every situation.
        QCOMPARE(shown.find<QLabel>(QStringLiteral("influenceValue"))->text(),
                 QStringLiteral("65 %"));
        QCOMPARE(shows(shown, "stemSuggestionNote"), stemRole);
        if (stemRole)
            QCOMPARE(shown.find<QLabel>(QStringLiteral("stemSuggestionNote"))->text(),
                     QStringLiteral("Der Vorschlag passt Bass, Höhen und Kompression an. Der "
                                    "Ausgangspegel bleibt erhalten; das Lautheitsziel gehört auf "
                                    "die Gesamtsumme."));
        QCOMPARE(shows(shown, "Ziel-RMS"), !stemRole);
        QCOMPARE(shows(shown, "Ziel-LUFS"), !stemRole);
        QCOMPARE(shows(shown, "targetsNote"), !stemRole);
        QCOMPARE(shows(shown, "loudnessModePicker"), !stemRole);
        QCOMPARE(shows(shown, "modeCaption"), !stemRole);
        QVERIFY(shows(shown, "preserveDynamics"));
        QVERIFY(shows(shown, "suggestButton"));
        if (!stemRole) {
            QCOMPARE(shown.find<QLabel>(QStringLiteral("targetsNote"))->text(),
                     QStringLiteral("Beide Werte werden gemessen. Das ausgewählte Ziel steuert "
                                    "den Vorschlag."));
            QCOMPARE(shown.find<QLabel>(QStringLiteral("modeCaption"))->text(),
                     QStringLiteral("Lautheitsziel verwenden"));
            // The default targets are -16 for RMS and -14 for LUFS. Each is shown with one decimal
            // and a comma, as the German locale requires.
            QCOMPARE(shown.find<NumberField>(QStringLiteral("Ziel-RMS field"))->text(),
                     QStringLiteral("-16,0"));
            QCOMPARE(shown.find<NumberField>(QStringLiteral("Ziel-LUFS field"))->text(),
                     QStringLiteral("-14,0"));
            QCOMPARE(shown.find<QWidget>(QStringLiteral("Ziel-RMS"))->toolTip(),
                     QString::fromUtf8(tooltip::suggestion::kTargetRms));
            QCOMPARE(shown.find<NumberField>(QStringLiteral("Ziel-LUFS field"))->toolTip(),
                     QString::fromUtf8(tooltip::suggestion::kTargetLufs));
            auto* picker = shown.find<SegmentedControl>(QStringLiteral("loudnessModePicker"));
            // The loudness mode starts on RMS.
            QCOMPARE(picker->value(), QStringLiteral("RMS"));
            QCOMPARE(picker->toolTip(), QString::fromUtf8(tooltip::suggestion::kLoudnessMode));
        }
        QCOMPARE(shown.find<QCheckBox>(QStringLiteral("preserveDynamics"))->toolTip(),
                 QString::fromUtf8(tooltip::suggestion::kPreserveDynamics));
        // The tooltip sits on the QSlider inside the SmoothSlider, not on the wrapper, so the
        // child is looked up here.
        QCOMPARE(shown.find<SmoothSlider>(QStringLiteral("influenceSlider"))
                     ->findChild<QSlider*>()
                     ->toolTip(),
                 QString::fromUtf8(tooltip::suggestion::kInfluence));
        auto* suggest = shown.find<ActionButton>(QStringLiteral("suggestButton"));
        QVERIFY(suggest->isPrimary());
        QCOMPARE(suggest->symbol(), QStringLiteral("wand.and.stars"));
        QVERIFY(!suggest->isEnabled()); // no song profile
        // An empty list means every control on the card carries a tooltip, in every situation.
        QCOMPARE(test::controlsWithoutToolTip(shown.card), QStringList());
        if (!screenshot.isEmpty()) QVERIFY(!test::screenshot(shown.window, screenshot).isNull());
    }

    void influenceShowsItsWholeNumberPart() {
        WindowFixture fixture(Situation::ApplicationStereo);
        models::Session session = fixture.model->session();
        // 65.7 must show as "65 %": the label drops the fraction instead of rounding up to 66.
        session.influence = 65.7;
        fixture.model->setSession(session);
        SuggestionWindow shown(fixture);
        QCOMPARE(shown.find<QLabel>(QStringLiteral("influenceValue"))->text(),
                 QStringLiteral("65 %"));
    }

    // Clamped commits by Return and by focus loss; what is not finite changes nothing and the
    // field shows the stored value again. Each write reaches the plug-in's saved document.
    void targetCommits_data() {
        // The columns hold the row's name, the typed text, the RMS and LUFS expected in the
        // session afterwards, and the text the field shows afterwards.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("lufs");
        QTest::addColumn<QString>("shown");
        // -40 lies below what RMS accepts and is stored and shown as -30; LUFS keeps its default
        // of -14.
        QTest::newRow("Ziel-RMS -40") << "Ziel-RMS"
                                      << "-40" << -30.0 << -14.0 << "-30,0";
        // The typed text uses a Unicode minus sign and a comma; it must still parse to -9.5, which
        // is in range and kept as typed.
        QTest::newRow("Ziel-RMS -9,5") << "Ziel-RMS"
                                       << "−9,5" << -9.5 << -14.0 << "-9,5";
        // 5 is clamped down to 0 for LUFS, while RMS keeps its default of -16.
        QTest::newRow("Ziel-LUFS 5") << "Ziel-LUFS"
                                     << "5" << -16.0 << 0.0 << "0,0";
        // Neither nan nor inf is finite, so both targets keep their defaults. The field falls back
        // to showing the stored value.
        QTest::newRow("Ziel-RMS nan") << "Ziel-RMS"
                                      << "nan" << -16.0 << -14.0 << "-16,0";
        QTest::newRow("Ziel-LUFS inf") << "Ziel-LUFS"
                                       << "inf" << -16.0 << -14.0 << "-14,0";
    }
    void targetCommits() {
        QFETCH(QString, row);
        QFETCH(QString, typed);
        QFETCH(double, rms);
        QFETCH(double, lufs);
        QFETCH(QString, shown);
        // Every row runs twice, once committed by Return and once by focus loss. Each run gets a
        // new fixture, so the second commit starts from the defaults again.
        for (const Commit commit : {Commit::Return, Commit::FocusLoss}) {
            WindowFixture fixture(Situation::PluginMaster);
            SuggestionWindow window(fixture);
            const models::Session before = fixture.model->session();
            auto* field = window.find<NumberField>(row + QStringLiteral(" field"));
            test::typeInto(field, typed, commit, window.elsewhere);
            const models::Session& after = fixture.model->session();
            QCOMPARE(after.targetRMS, rms);
            QCOMPARE(after.targetLUFS, lufs);
            QCOMPARE(field->text(), shown);
            // When the expected targets equal the starting ones (the nan and inf rows), the whole
            // session must compare equal, not only the two targets. Otherwise the plug-in unit's
            // saved snapshot must exist and hold the new values.
            if (rms == before.targetRMS && lufs == before.targetLUFS) {
                QVERIFY(after == before);
            } else {
                QVERIFY(fixture.unit->sessionSnapshot());
                QCOMPARE(fixture.unit->sessionSnapshot()->targetRMS, rms);
                QCOMPARE(fixture.unit->sessionSnapshot()->targetLUFS, lufs);
            }
        }
    }

    // No song: disabled. A song enables it, an analysis in progress disables it again.
    void suggestButtonNeedsASongAndNoAnalysis() {
        WindowFixture fixture(Situation::PluginMaster);
        SuggestionWindow shown(fixture);
        auto* suggest = shown.find<ActionButton>(QStringLiteral("suggestButton"));
        QVERIFY(!suggest->isEnabled());
        // With an analysis in progress, a song set into the session must still leave the button
        // disabled.
        fixture.model->liveAnalysis();
        models::Session session = fixture.model->session();
        session.song = profile("DAW-Gesamtsumme", 0, 0);
        fixture.model->setSession(session);
        // Lets the model's queued notifications reach the card before the button is checked.
        QCoreApplication::processEvents();
        QVERIFY(!suggest->isEnabled());
        fixture.model->liveAnalysis(); // ends without a signal; the song stays
        session.song = profile("DAW-Gesamtsumme", 0, 0);
        // Setting the session again after the analysis has ended is what lets the card notice the
        // song and enable the button.
        fixture.model->setSession(session);
        QCoreApplication::processEvents();
        QVERIFY(suggest->isEnabled());
    }

    // With a usable song every step of an influence drag recomputes the suggestion.
    void influenceDragRecomputesTheSuggestion() {
        // The song has low -6 and high -10, and the reference has low -2 and high -4. Raising the
        // influence should therefore pull the suggested low setting upward.
        WindowFixture fixture(Situation::ApplicationStereo);
        models::Session session = fixture.model->session();
        session.song = profile("Song", -6, -10);
        session.reference = profile("Referenz", -2, -4);
        fixture.model->setSession(session);
        SuggestionWindow shown(fixture);
        auto* slider =
            shown.find<SmoothSlider>(QStringLiteral("influenceSlider"))->findChild<QSlider*>();
        std::vector<float> lows;
        for (const int percent : {0, 50, 100}) {
            // Maps the percentage linearly onto the slider's integer range, whatever its bounds.
            // For example, with minimum 0 and maximum 200, 50 % gives 100.
            slider->setValue(slider->minimum() +
                             (slider->maximum() - slider->minimum()) * percent / 100);
            // The session stores exactly the percentage, so the slider's scale must map back
            // without rounding drift.
            QCOMPARE(fixture.model->session().influence, double(percent));
            lows.push_back(fixture.model->session().settings.low);
        }
        // The low setting must rise strictly from 0 to 50 to 100 %. This shows a new suggestion at
        // each step, not just once at the end of the drag.
        QVERIFY(lows[0] < lows[1] && lows[1] < lows[2]);
        QCOMPARE(shown.find<QLabel>(QStringLiteral("influenceValue"))->text(),
                 QStringLiteral("100 %"));
    }

    // Picker and checkbox write the session.
    void modeAndDynamicsWriteTheSession() {
        WindowFixture fixture(Situation::ApplicationStereo);
        SuggestionWindow shown(fixture);
        // Segment 1 of the picker is the LUFS mode.
        QTest::mouseClick(
            shown.find<SegmentedControl>(QStringLiteral("loudnessModePicker"))->segmentButton(1),
            Qt::LeftButton);
        QCOMPARE(fixture.model->session().loudnessMode, models::LoudnessMode::lufs);
        test::clickBox(shown.find<QCheckBox>(QStringLiteral("preserveDynamics")));
        // The dynamics checkbox starts checked, so one click stores false.
        QVERIFY(!fixture.model->session().preserveDynamics);
        // Advancing the clock by one second commits the pending mode and dynamics edits. The
        // single undo below is expected to bring both back.
        fixture.advance(1s);
        fixture.model->undo();
        // Lets the restored session reach the card's widgets before they are read.
        QCoreApplication::processEvents();
        QVERIFY(shown.find<QCheckBox>(QStringLiteral("preserveDynamics"))->isChecked());
        QCOMPARE(shown.find<SegmentedControl>(QStringLiteral("loudnessModePicker"))->value(),
                 QStringLiteral("RMS"));
    }
};

KM_REGISTER_VIEW_TEST(SuggestionCardTests)
#include "SuggestionCardTests.moc"
