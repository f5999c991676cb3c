// Cards 01 and 02 over real workflow models: headings, placeholders, hints, steps and buttons
// per situation, the statistics under a German locale, and the plug-in's live analysis button
// with its message.
#include "ActionButton.h"
#include "CardTestSupport.h"
#include "Cards/ProfileCard.h"
#include "Look.h"
#include "MiddleElidedLabel.h"
#include "PluginSignalIndicator.h"
#include "Tooltips.h"

#include <QLabel>

using namespace kovix::view;
namespace models = kovix::models;
using test::Situation;
using test::WindowFixture;
using namespace std::chrono_literals;

namespace {

using ProfileWindow = test::CardWindow<ProfileCard>;

// Returns the elided label's full text, so comparisons do not depend on the window width or on
// elision.
QString title(const ProfileWindow& shown) {
    return shown.find<MiddleElidedLabel>(QStringLiteral("profileTitle"))->fullText();
}

// Collects every QLabel named "statValue" on the card, in the order findChildren returns them. The
// tests expect four.
QStringList statValues(const ProfileWindow& shown) {
    QStringList values;
    for (QLabel* value : shown.card->findChildren<QLabel*>(QStringLiteral("statValue")))
        values << value->text();
    return values;
}

// These are the hint and steps texts shown only in the plug-in. The song hint differs between
// Master and Stem, while the reference hint is the same in both.
const QString kSongHint = QStringLiteral(
    "Der Mix am Eingang dieser Plugin-Instanz kommt automatisch aus der DAW. Auf dem Stereo-Ausgang "
    "ist das deine Gesamtsumme.");
const QString kTrackHint = QStringLiteral(
    "Das Signal dieser DAW-Spur kommt automatisch hier an. Du musst kein Projekt und keine "
    "Audiodatei laden.");
const QString kReferenceHint = QStringLiteral(
    "Freiwilliger Vergleichssong für den Klangvorschlag. Du kannst dieses Feld leer lassen.");
const QString kSongSteps =
    QStringLiteral("1 Analyse starten → 2 In der DAW abspielen → 3 Analyse beenden");
const QString kReferenceSteps =
    QStringLiteral("Optional: Referenz laden → Klangprofil vergleichen");
const QString kNoSignal = QStringLiteral(
    "Keine auswertbare Aufnahme. Oben den Eingangsstatus prüfen, dann Analyse starten und "
    "mindestens eine Sekunde hörbares Audio in der DAW abspielen. Das Plugin muss auf der hörbaren "
    "Spur oder dem Stereo-Ausgang liegen.");

} // namespace

class ProfileCardTests final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useGermanLocale(); }

    // There are eight rows: card 01 for the song and card 02 for the reference, each in four
    // situations. An empty hint or steps value means none is shown, and an empty screenshot means
    // no image.
    void rowsFollowTheSituation_data() {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<bool>("reference");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("loadTitle"); // empty: no load button
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("01 application stereo")
            << Situation::ApplicationStereo << false << "01  DEIN SONG"
            << "Dein fertiger, ungemasterter Mix" << QString() << QString() << "Song laden"
            << "card01-application-stereo";
        QTest::newRow("01 application stems")
            << Situation::ApplicationStems << false << "01  STEM-SUMME"
            << "Stem-Summe · bitte analysieren" << QString() << QString() << "Summe analysieren"
            << "card01-application-stems";
        QTest::newRow("01 plug-in Master")
            << Situation::PluginMaster << false << "01  SIGNAL AUS DER DAW"
            << "In der DAW abspielen und hier analysieren" << kSongHint << kSongSteps << QString()
            << "card01-plugin-master";
        QTest::newRow("01 plug-in Stem") << Situation::PluginStem << false << "01  SIGNAL AUS DER DAW"
                                         << "In der DAW abspielen und hier analysieren" << kTrackHint
                                         << kSongSteps << QString() << "card01-plugin-stem";
        QTest::newRow("02 application stereo")
            << Situation::ApplicationStereo << true << "02  REFERENZ · OPTIONAL"
            << "Ein Song als klangliche Orientierung" << QString() << QString() << "Referenz laden"
            << "card02-application";
        QTest::newRow("02 application stems")
            << Situation::ApplicationStems << true << "02  REFERENZ · OPTIONAL"
            << "Ein Song als klangliche Orientierung" << QString() << QString() << "Referenz laden"
            << QString();
        QTest::newRow("02 plug-in Master")
            << Situation::PluginMaster << true << "02  REFERENZ · OPTIONAL"
            << "Ein Song als klangliche Orientierung" << kReferenceHint << kReferenceSteps
            << "Referenz laden"
            << "card02-plugin";
        QTest::newRow("02 plug-in Stem")
            << Situation::PluginStem << true << "02  REFERENZ · OPTIONAL"
            << "Ein Song als klangliche Orientierung" << kReferenceHint << kReferenceSteps
            << "Referenz laden" << QString();
    }
    void rowsFollowTheSituation() {
        QFETCH(Situation, situation);
        QFETCH(bool, reference);
        QFETCH(QString, heading);
        QFETCH(QString, placeholder);
        QFETCH(QString, hint);
        QFETCH(QString, steps);
        QFETCH(QString, loadTitle);
        QFETCH(QString, screenshot);
        WindowFixture fixture(situation);
        // The second argument chooses the reference card (true) or the song card (false).
        ProfileWindow shown(fixture, reference);
        // The signal card is the song card in either plug-in situation, the only rows whose song
        // card has a hint. Only that card has the signal indicator and the analysis button, and it
        // has no load button.
        const bool signalCard = !reference && !hint.isEmpty();

        QCOMPARE(labelText(shown, "cardHeading"), heading);
        // Without a profile the title shows the placeholder and carries no tooltip.
        QCOMPARE(title(shown), placeholder);
        QCOMPARE(shown.find<QWidget>(QStringLiteral("profileTitle"))->toolTip(), QString());
        QCOMPARE(labelText(shown, "pluginHint"), hint);
        QCOMPARE(labelText(shown, "stepsLine"), steps);
        if (!hint.isEmpty()) {
            QCOMPARE(shown.find<QLabel>(QStringLiteral("pluginHint"))->toolTip(),
                     reference ? QString::fromUtf8(tooltip::profile::kReferencePluginHint)
                               : QString::fromUtf8(tooltip::profile::kSongPluginHint));
            // Wherever a hint exists, the steps line is drawn in the accent colour.
            QCOMPARE(test::textColour(*shown.find<QLabel>(QStringLiteral("stepsLine"))), accent());
        }
        QCOMPARE(shown.find<PluginSignalIndicator>(QStringLiteral("signalIndicator")) != nullptr,
                 signalCard);
        // Before any profile exists, all four statistics show a dash.
        QCOMPARE(statValues(shown), QStringList(4, QStringLiteral("—")));

        auto* load = shown.find<ActionButton>(QStringLiteral("loadButton"));
        QCOMPARE(load != nullptr, !loadTitle.isEmpty());
        if (load) {
            QCOMPARE(load->title(), loadTitle);
            QCOMPARE(load->symbol(), QStringLiteral("folder"));
            QVERIFY(!load->isPrimary());
        }
        auto* analysis = shown.find<ActionButton>(QStringLiteral("analysisButton"));
        QCOMPARE(analysis != nullptr, signalCard);
        if (analysis) {
            QCOMPARE(analysis->title(), QStringLiteral("Analyse starten"));
            QCOMPARE(analysis->symbol(), QStringLiteral("waveform"));
            QVERIFY(!analysis->isPrimary());
        }
        QCOMPARE(labelText(shown, "analysisMessage"), QString());
        // The footnote depends only on the card kind: file formats for the reference, the
        // crest-factor note for the song.
        QCOMPARE(labelText(shown, "footnote"),
                 reference ? QStringLiteral("MP3, WAV, AIFF oder M4A · Profil bleibt gespeichert")
                           : QStringLiteral("¹ Crest-Faktor: Abstand zwischen RMS und "
                                            "Sample-Peak"));
        QCOMPARE(test::controlsWithoutToolTip(shown.card), QStringList());
        if (!screenshot.isEmpty()) QVERIFY(!test::screenshot(shown.window, screenshot).isNull());
    }

    // printf-style numbers with a full stop under a German locale; a missing loudness is a dash;
    // the statistics carry their tooltips.
    void statisticsOfAProfile() {
        WindowFixture fixture(Situation::ApplicationStereo);
        models::Session session = fixture.model->session();
        // One Profile object is filled and reused. After it is copied into song, its name and lufs
        // change for the reference, so the reference shares rms, peak and crest and only it has a
        // loudness.
        models::Profile song;
        song.name = "Sommerlied (Mix 3).wav";
        song.rms = -14.26;
        song.peak = -0.04;
        song.crest = 12.35;
        session.song = song;
        song.name = "Referenz.wav";
        song.lufs = -8.96;
        session.reference = song;
        fixture.model->setSession(session);
        ProfileWindow songCard(fixture, false);
        ProfileWindow referenceCard(fixture, true);

        // With a profile loaded, the title is the file name, and its tooltip repeats it in full.
        QCOMPARE(title(songCard), QStringLiteral("Sommerlied (Mix 3).wav"));
        QCOMPARE(songCard.find<QWidget>(QStringLiteral("profileTitle"))->toolTip(),
                 QStringLiteral("Sommerlied (Mix 3).wav"));
        // Values print with one decimal and a full stop despite the German locale. -14.26 gives
        // "-14.3", -0.04 keeps its sign as "-0.0", and 12.35 gives "12.3". The song has no lufs,
        // so it shows a dash.
        QCOMPARE(statValues(songCard),
                 (QStringList{"-14.3 dBFS", QStringLiteral("—"), "-0.0 dBFS", "12.3 dB"}));
        // The reference's -8.96 appears as "-9.0" without a unit, unlike the other three
        // statistics.
        QCOMPARE(statValues(referenceCard),
                 (QStringList{"-14.3 dBFS", "-9.0", "-0.0 dBFS", "12.3 dB"}));
        QCOMPARE(songCard.find<QWidget>(QStringLiteral("stat RMS"))->toolTip(),
                 QString::fromUtf8(tooltip::profile::kStatRms));
        QCOMPARE(songCard.find<QWidget>(QStringLiteral("stat LUFS-I"))->toolTip(),
                 QString::fromUtf8(tooltip::profile::kStatLufs));
        QCOMPARE(songCard.find<QWidget>(QStringLiteral("stat Peak"))->toolTip(),
                 QString::fromUtf8(tooltip::profile::kStatPeak));
        QCOMPARE(songCard.find<QWidget>(QStringLiteral("stat Dynamik¹"))->toolTip(),
                 QString::fromUtf8(tooltip::profile::kStatCrest));
        QVERIFY(!test::screenshot(songCard.window, QStringLiteral("card01-with-profile")).isNull());
    }

    // The load buttons open the model's panels for a song and for a reference.
    void loadButtonsAskForFiles() {
        test::FileWindowFixture fixture;
        ProfileWindow song(fixture, false);
        ProfileWindow reference(fixture, true);
        QTest::mouseClick(song.find<ActionButton>(QStringLiteral("loadButton")), Qt::LeftButton);
        QTest::mouseClick(reference.find<ActionButton>(QStringLiteral("loadButton")),
                          Qt::LeftButton);
        // Each click records one panel request, in click order: first the song, then the
        // reference, each with its own prompt.
        QCOMPARE(fixture.panels->requests.size(), std::size_t{2});
        QCOMPARE(fixture.panels->requests[0].message,
                 QStringLiteral("Ungemasterten Mix auswählen"));
        QCOMPARE(fixture.panels->requests[1].message, QStringLiteral("Referenzsong auswählen"));
    }

    // Start, then end without a usable signal: the button turns primary with "stop.circle"
    // while analysing; the message is secondary during the analysis and orange afterwards.
    void liveAnalysisButtonAndMessage() {
        WindowFixture fixture(Situation::PluginMaster);
        ProfileWindow shown(fixture, false);
        auto* analysis = shown.find<ActionButton>(QStringLiteral("analysisButton"));
        // The starting tooltip is kept in startHelp and must match buttonHelp for the start title.
        const QString startHelp = analysis->toolTip();
        QCOMPARE(startHelp, buttonHelp(QStringLiteral("Analyse starten"), false));

        // The first click starts the model's analysis. The button turns primary, with the stop
        // title and symbol, and the message is drawn in secondary text.
        QTest::mouseClick(analysis, Qt::LeftButton);
        QVERIFY(fixture.model->analyzing());
        QCOMPARE(analysis->title(), QStringLiteral("Analyse beenden"));
        QCOMPARE(analysis->symbol(), QStringLiteral("stop.circle"));
        QVERIFY(analysis->isPrimary());
        auto* message = shown.find<QLabel>(QStringLiteral("analysisMessage"));
        QCOMPARE(labelText(shown, "analysisMessage"),
                 QStringLiteral("Messung gestartet – jetzt in der DAW abspielen."));
        QCOMPARE(test::textColour(*message), secondaryText());
        QVERIFY(
            !test::screenshot(shown.window, QStringLiteral("card01-plugin-analysing")).isNull());

        // The second click ends the analysis with no usable recording. The button returns to its
        // start state, and kNoSignal appears in warning orange.
        QTest::mouseClick(analysis, Qt::LeftButton);
        QVERIFY(!fixture.model->analyzing());
        QCOMPARE(analysis->title(), QStringLiteral("Analyse starten"));
        QVERIFY(!analysis->isPrimary());
        QCOMPARE(labelText(shown, "analysisMessage"), kNoSignal);
        QCOMPARE(test::textColour(*message), warningOrange());
        QVERIFY(
            !test::screenshot(shown.window, QStringLiteral("card01-plugin-no-signal")).isNull());

        // Once a song profile exists the message is no warning any more.
        models::Session session = fixture.model->session();
        // An empty Profile is enough for the song. Once one is set, the same message is drawn in
        // secondary text again.
        session.song = models::Profile{};
        fixture.model->setSession(session);
        QCoreApplication::processEvents();
        QCOMPARE(test::textColour(*message), secondaryText());
    }
};

KM_REGISTER_VIEW_TEST(ProfileCardTests)
#include "ProfileCardTests.moc"
