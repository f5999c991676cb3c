// Card 05 over real workflow models: rows and notes per situation, commits of the value and time
// fields by Return and by focus loss (clamped, one change step each, as the host sees it), the
// logarithmic time sliders and the limiter note.
#include "CardTestSupport.h"
#include "Cards/ProcessingCard.h"
#include "LiveMeters.h"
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

// Registers Commit with Qt's meta-type system, which QVariant-based machinery such as QTest data
// columns requires for custom types.
Q_DECLARE_METATYPE(Commit)

namespace {

// The expected German texts are kept as constants so that several rows and tests compare against
// the same wording. The tooltip strings come from the Tooltips header.
const QString kFootnote = QStringLiteral(
    "² Maximale Spitze: dBTP bei aktiviertem True Peak, sonst dBFS. Zahlenfeld z. B. auf −0,1 "
    "stellen; kein LUFS-Ziel.");
const QString kStemNote = QStringLiteral(
    "Dieser Stem: EQ und Kompressor. Lautstärke und Panorama stehen in der Stem-Liste. Der "
    "Limiter und die Export-Lautheit werden auf der Master-Summe eingestellt.");
const QString kTrackNote = QStringLiteral(
    "Diese Spur: EQ und Kompressor. Lautstärke, Panorama, Stumm und Solo steuerst du in der DAW. "
    "Die endgültige Lautheit stellst du auf der Master-Summe ein.");
// The application and plug-in limiter notes differ only in their last clause. kLimiterOff replaces
// both once the master's true peak is switched off.
const QString kLimiterApplication = QStringLiteral(
    "True-Peak-Begrenzung · 4× Interpolation · 5 ms Vorschau · abschließende Spitzenprüfung beim "
    "WAV-Export.");
const QString kLimiterPlugin = QStringLiteral(
    "True-Peak-Begrenzung · 4× Interpolation · 5 ms Vorschau · endgültige Export-Einstellungen "
    "in der DAW.");
const QString kLimiterOff =
    QStringLiteral("Sample-Peak-Begrenzung · 5 ms Vorschau · True Peak ist ausgeschaltet.");
// These tooltips are shared across rows. The ceiling help is checked only where the ceiling row is
// visible.
const QString kCeilingHelp = QString::fromUtf8(tooltip::sound::kCeiling);
const QString kMatchHelp = QString::fromUtf8(tooltip::sound::kMatchLoudness);
const QString kResetMetersHelp = QString::fromUtf8(tooltip::sound::kResetMeters);

using ProcessingWindow = test::CardWindow<ProcessingCard>;

} // namespace

class ProcessingCardTests final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useGermanLocale(); }

    // selectStem picks the first stem before the card is built. A non-empty stemNote marks the
    // rows that edit a stem or track, and those rows expect no limiter note.
    void rowsAndNotesFollowTheSituation_data() {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<bool>("selectStem");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("stemNote");
        QTest::addColumn<QString>("limiterNote");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("application stereo")
            << Situation::ApplicationStereo << false << "05  KLANG & DYNAMIK · Master-Summe"
            << QString() << kLimiterApplication << "card05-application-stereo";
        QTest::newRow("application stems, master")
            << Situation::ApplicationStems << false << "05  KLANG & DYNAMIK · Master-Summe"
            << QString() << kLimiterApplication << "card05-application-stems-master";
        QTest::newRow("application stems, stem")
            << Situation::ApplicationStems << true << "05  KLANG & DYNAMIK · Drums" << kStemNote
            << QString() << "card05-application-stems-stem";
        QTest::newRow("plug-in Master")
            << Situation::PluginMaster << false << "05  KLANG & DYNAMIK · Master-Summe" << QString()
            << kLimiterPlugin << "card05-plugin-master";
        QTest::newRow("plug-in Stem")
            << Situation::PluginStem << false << "05  KLANG & DYNAMIK · Stem / Einzelspur"
            << kTrackNote << QString() << "card05-plugin-stem";
    }
    void rowsAndNotesFollowTheSituation() {
        QFETCH(Situation, situation);
        QFETCH(bool, selectStem);
        QFETCH(QString, heading);
        QFETCH(QString, stemNote);
        QFETCH(QString, limiterNote);
        QFETCH(QString, screenshot);
        WindowFixture fixture(situation);
        // The stem is selected before the window exists, so the card's first build already
        // reflects it and the heading names that stem.
        if (selectStem) fixture.model->setSelectedStemID(fixture.model->session().stems[0].id);
        ProcessingWindow shown(fixture);
        // editingStem is derived from the expected note. It is true for a selected application
        // stem and for the plug-in Stem, and false for every master view.
        const bool editingStem = !stemNote.isEmpty();
        const bool plugin =
            situation == Situation::PluginMaster || situation == Situation::PluginStem;

        QCOMPARE(shown.find<QLabel>(QStringLiteral("cardHeading"))->text(), heading);
        // These nine rows appear in every situation. isVisibleTo(shown.card) judges visibility
        // relative to the card, whether or not the window itself is on screen.
        for (const char* row : {"Eingang", "Bass · 200 Hz", "Höhen · 4 kHz", "Ausgang", "Schwelle",
                                "Verhältnis", "Bearbeitung", "Reaktionszeit", "Erholungszeit"})
            QVERIFY2(shown.find<QWidget>(QString::fromUtf8(row))->isVisibleTo(shown.card), row);
        // The ceiling row is hidden while a stem is edited. Its place is taken by ceilingNote,
        // which refers to the master sum.
        auto* ceiling = shown.find<QWidget>(QStringLiteral("Peak-Grenze²"));
        QCOMPARE(ceiling->isVisibleTo(shown.card), !editingStem);
        QCOMPARE(
            labelText(shown, "ceilingNote"),
            editingStem ? QStringLiteral("Spitzenbegrenzung: auf der Master-Summe") : QString());
        if (!editingStem) {
            QCOMPARE(shown.find<NumberField>(QStringLiteral("Peak-Grenze² field"))->toolTip(),
                     kCeilingHelp);
            // The ceiling shows one decimal with a German comma, for example -1,0.
            QCOMPARE(shown.find<NumberField>(QStringLiteral("Peak-Grenze² field"))->text(),
                     QStringLiteral("-1,0"));
        }
        QCOMPARE(labelText(shown, "stemNote"), stemNote);
        QCOMPARE(labelText(shown, "ceilingFootnote"), editingStem ? QString() : kFootnote);
        QCOMPARE(labelText(shown, "limiterNote"), limiterNote);
        QCOMPARE(labelText(shown, "listeningNote"),
                 QStringLiteral("Bearbeitung aktiv · Änderungen sind während der Wiedergabe "
                                "sofort hörbar."));
        QCOMPARE(labelText(shown, "attackCaption"),
                 QStringLiteral("Attack · wie schnell die Bremse greift"));
        QCOMPARE(labelText(shown, "releaseCaption"),
                 QStringLiteral("Release · wie schnell die Bremse loslässt"));

        auto* match = shown.find<QCheckBox>(QStringLiteral("matchLoudness"));
        // The loudness-match checkbox exists only outside the plug-in. In application stems it
        // exists but must be disabled, because only application stereo enables it.
        QCOMPARE(match != nullptr, !plugin);
        QCOMPARE(labelText(shown, "hostPlaybackNote"),
                 plugin ? QStringLiteral("Wiedergabe über die DAW steuern · Klangregler und "
                                         "Original/Master wirken live.")
                        : QString());
        if (match) {
            QCOMPARE(match->text(), QStringLiteral("Lautstärke beim Hörvergleich angleichen"));
            QCOMPARE(match->isEnabled(), situation == Situation::ApplicationStereo);
            QCOMPARE(match->toolTip(), kMatchHelp);
        }
        // The reduction bar tells whether a limiter follows.
        const QString reductionHelp =
            editingStem ? QString::fromUtf8(tooltip::meters::kReductionWithoutLimiter)
                        : QString::fromUtf8(tooltip::meters::kReductionWithLimiter);
        QStringList meterTips;
        for (QWidget* part :
             shown.find<LiveMeters>(QStringLiteral("meters"))->findChildren<QWidget*>())
            meterTips << part->toolTip();
        QVERIFY(meterTips.contains(reductionHelp));
        QCOMPARE(shown.find<QPushButton>(QStringLiteral("resetMetersButton"))->toolTip(),
                 kResetMetersHelp);

        QCOMPARE(test::controlsWithoutToolTip(shown.card), QStringList());
        QVERIFY(!test::screenshot(shown.window, screenshot).isNull());
    }

    // Each commit, by Return or by leaving the field, stores the clamped value and runs the
    // change step once: the host sees one value event for the address.
    void fieldCommitsClampAndRunTheChangeStep_data() {
        // Each of the six cases is added once per commit kind, giving twelve rows. Each tag ends
        // in "Return" or "focus loss", and the test reads the commit kind back from that ending.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("address");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        for (const Commit commit : {Commit::Return, Commit::FocusLoss}) {
            const char* how = commit == Commit::Return ? "Return" : "focus loss";
            // Examples of clamping: 30 becomes 24, and "nan" becomes -24. Schwelle is typed with a
            // Unicode minus and -60 becomes -48. Verhältnis 0,5 becomes 1.
            QTest::addRow("Eingang 30, %s", how) << "Eingang"
                                                 << "30" << 0 << 24.0 << "24,0";
            QTest::addRow("Eingang nan, %s", how) << "Eingang"
                                                  << "nan" << 0 << -24.0 << "-24,0";
            QTest::addRow("Schwelle -60, %s", how) << "Schwelle"
                                                   << "−60" << 3 << -48.0 << "-48,0";
            QTest::addRow("Verhältnis 0,5, %s", how) << "Verhältnis"
                                                     << "0,5" << 4 << 1.0 << "1,0";
            // Addresses 304 and 305 are read back as attack and release by the test. The time
            // ranges here run from 0.1 up and to 2000 at most, and 2000 shows as "2.000,0" with a
            // German group separator.
            QTest::addRow("Reaktionszeit 0, %s", how) << "Reaktionszeit"
                                                      << "0" << 304 << 0.1 << "0,1";
            QTest::addRow("Erholungszeit 5000, %s", how) << "Erholungszeit"
                                                         << "5000" << 305 << 2000.0 << "2.000,0";
        }
    }
    void fieldCommitsClampAndRunTheChangeStep() {
        QFETCH(QString, row);
        QFETCH(QString, typed);
        QFETCH(int, address);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        // The commit kind is not a data column, so it is recovered from the tag's ending. Every
        // tag not ending in "Return" counts as a focus loss.
        const Commit commit =
            QString::fromLatin1(QTest::currentDataTag()).endsWith(QStringLiteral("Return"))
                ? Commit::Return
                : Commit::FocusLoss;
        // The plug-in Master situation provides a unit that HostEvents can record. Its events show
        // what the host receives for each address.
        WindowFixture fixture(Situation::PluginMaster);
        ProcessingWindow window(fixture);
        test::HostEvents host(*fixture.unit);
        auto* field = window.find<NumberField>(row + QStringLiteral(" field"));
        // typeInto types the text and then commits it, by Return or by moving focus to the
        // elsewhere widget.
        test::typeInto(field, typed, commit, window.elsewhere);

        const auto& session = fixture.model->session();
        // Attack and release sit in dynamics, so addresses 304 and 305 read those. Any other
        // address indexes settings.values(); for example, Eingang at address 0 reads
        // settings.values()[0].
        const double value = address == 304   ? session.dynamics.attack
                             : address == 305 ? session.dynamics.release
                                              : double(session.settings.values()[address]);
        QCOMPARE(value, stored);
        // The host must see exactly one event, carrying the clamped value. Typing 30 into Eingang
        // yields a single 24, neither 30 nor a second event.
        QCOMPARE(host.values(address), std::vector<float>{float(stored)});
        QCOMPARE(host.valueEvents(), std::size_t{1});
        // After the commit the field is reformatted from the stored, clamped value in German
        // notation.
        QCOMPARE(field->text(), shown);
    }

    // A time field ignores what is not finite: nothing is stored, the field shows the value.
    void timeFieldIgnoresInfinity() {
        WindowFixture fixture(Situation::PluginMaster);
        ProcessingWindow shown(fixture);
        test::HostEvents host(*fixture.unit);
        // The attack field is used, and Return is the commit.
        auto* field = shown.find<NumberField>(QStringLiteral("Reaktionszeit field"));
        test::typeInto(field, QStringLiteral("inf"), Commit::Return, shown.elsewhere);
        // Attack keeps the 10.0 the fixture starts with, and the field restores "10,0" over the
        // typed "inf". Unlike Eingang with "nan", which clamps to -24, the value is not replaced.
        QCOMPARE(fixture.model->session().dynamics.attack, 10.0);
        QCOMPARE(field->text(), QStringLiteral("10,0"));
        // No host event is sent, because nothing was stored.
        QCOMPARE(host.valueEvents(), std::size_t{0});
    }

    // The time sliders are logarithmic: their middles are the geometric means of the ranges.
    void timeSliderMiddlesAreGeometricMeans() {
        WindowFixture fixture(Situation::ApplicationStereo);
        ProcessingWindow shown(fixture);
        for (const char* row : {"Reaktionszeit slider", "Erholungszeit slider"}) {
            auto* slider =
                shown.find<SmoothSlider>(QString::fromLatin1(row))->findChild<QSlider*>();
            // Each slider is set to the integer middle of its range. With a logarithmic mapping
            // that middle is sqrt(min × max): sqrt(0.1 × 200) ≈ 4.472 ms, shown as "4,5", and
            // sqrt(10 × 2000) ≈ 141.42 ms, shown as "141,4".
            slider->setValue((slider->minimum() + slider->maximum()) / 2);
        }
        const auto& dynamics = fixture.model->session().dynamics;
        // Tolerances are used instead of exact comparisons, because the middle lies on the
        // slider's integer steps.
        QVERIFY(std::abs(dynamics.attack - std::sqrt(0.1 * 200)) < 1e-3);    // 4.47 ms
        QVERIFY(std::abs(dynamics.release - std::sqrt(10.0 * 2000)) < 1e-2); // 141.4 ms
        QCOMPARE(shown.find<NumberField>(QStringLiteral("Reaktionszeit field"))->text(),
                 QStringLiteral("4,5"));
        QCOMPARE(shown.find<NumberField>(QStringLiteral("Erholungszeit field"))->text(),
                 QStringLiteral("141,4"));
    }

    // A selected stem's row edits that stem and clears the stem-sum analysis; the master stays.
    void stemEditWritesTheStemAndClearsTheSong() {
        WindowFixture fixture(Situation::ApplicationStems);
        models::Session withSong = fixture.model->session();
        // The session is given a song profile first, so that clearing it after the stem edit can
        // be observed.
        withSong.song = models::Profile{};
        withSong.song->name = "Stem-Summe";
        fixture.model->setSession(withSong);
        // The second stem is selected, so the edit must reach stems[1] and no other entry.
        fixture.model->setSelectedStemID(withSong.stems[1].id);
        ProcessingWindow shown(fixture);
        test::typeInto(shown.find<NumberField>(QStringLiteral("Eingang field")),
                       QStringLiteral("-3,5"), Commit::Return, shown.elsewhere);
        const auto& session = fixture.model->session();
        // Only stems[1] takes -3.5. The master input stays at 0, and the optional song profile is
        // emptied.
        QCOMPARE(session.stems[1].settings.input, -3.5f);
        QCOMPARE(session.settings.input, 0.0f);
        QVERIFY(!session.song);
    }

    // The limiter note follows the master's true-peak switch in both deliverables, and the
    // listening note the comparison.
    void limiterNoteFollowsTruePeak() {
        // Each deliverable gets a fresh fixture and window, and both must switch to the same off
        // note.
        for (const Situation situation : {Situation::ApplicationStereo, Situation::PluginMaster}) {
            WindowFixture fixture(situation);
            ProcessingWindow shown(fixture);
            models::Session off = fixture.model->session();
            off.sound.truePeak = false;
            fixture.model->setSession(off);
            // processEvents lets the session change reach the card before the label is read.
            QCoreApplication::processEvents();
            QCOMPARE(labelText(shown, "limiterNote"), kLimiterOff);
        }
    }

    // While the unprocessed signal is heard the listening note says so.
    void listeningNoteFollowsTheComparison() {
        WindowFixture fixture(Situation::PluginMaster);
        ProcessingWindow shown(fixture);
        models::Session original = fixture.model->session();
        // Setting bypass to 1 in the settings is what the card treats as hearing the original.
        original.settings.bypass = 1;
        fixture.model->setSession(original);
        QCoreApplication::processEvents();
        QCOMPARE(labelText(shown, "listeningNote"),
                 QStringLiteral("Original aktiv · Oben zur bearbeiteten Version wechseln, um deine "
                                "Änderungen zu hören."));
    }
};

KM_REGISTER_VIEW_TEST(ProcessingCardTests)
#include "ProcessingCardTests.moc"
