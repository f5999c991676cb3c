// Card 06 over real workflow models: heading, export controls or host texts per situation, the
// correlation's source, the width slider and its reset, the true-peak switch as a change step,
// and the export options, which only store the plug-in's document, whoever changes them.
#include "ActionButton.h"
#include "CardTestSupport.h"
#include "Cards/FinishingCard.h"
#include "SegmentedControl.h"
#include "SmoothSlider.h"
#include "StereoReadout.h"
#include "Tooltips.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

using namespace kovix::view;
namespace models = kovix::models;
using test::Situation;
using test::WindowFixture;
using namespace std::chrono_literals;

namespace {

using FinishingWindow = test::CardWindow<FinishingCard>;

// Host addresses whose value events the tests read: the width slider and its reset must send their
// values on this one.
constexpr kovix::platform::ParameterAddress kWidthAddress = 300;
// The true-peak switch must report its state on this address, as 0 when turned off.
constexpr kovix::platform::ParameterAddress kTruePeakAddress = 301;

} // namespace

class FinishingCardTests final : public QObject {
    Q_OBJECT

private slots:
    // Set once before any card is built, so Qt and the process both use German formatting for
    // every test in this class.
    void initTestCase() { test::useGermanLocale(); }

    // Each situation is checked once; an empty screenshot name skips saving a picture for that
    // row.
    void rowsFollowTheSituation_data() {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("application stereo")
            << Situation::ApplicationStereo << "card06-application-stereo";
        QTest::newRow("application stems") << Situation::ApplicationStems << QString();
        QTest::newRow("plug-in Master") << Situation::PluginMaster << "card06-plugin-master";
        QTest::newRow("plug-in Stem") << Situation::PluginStem << QString();
    }
    void rowsFollowTheSituation() {
        QFETCH(Situation, situation);
        QFETCH(QString, screenshot);
        WindowFixture fixture(situation);
        FinishingWindow shown(fixture);
        // Both plug-in situations share one set of texts and controls, so the checks below only
        // distinguish plug-in from application.
        const bool plugin =
            situation == Situation::PluginMaster || situation == Situation::PluginStem;

        // Only the application's heading ends in "EXPORT", because only the application shows
        // export controls on this card.
        QCOMPARE(labelText(shown, "cardHeading"),
                 plugin ? QStringLiteral("06  MASTER-SUMME · STEREO · TRUE PEAK")
                        : QStringLiteral("06  MASTER-SUMME · STEREO · TRUE PEAK · EXPORT"));
        // Every situation starts at 100 % width.
        QCOMPARE(labelText(shown, "widthValue"), QStringLiteral("100 %"));
        QCOMPARE(shown.find<SmoothSlider>(QStringLiteral("widthSlider"))
                     ->findChild<QSlider*>()
                     ->toolTip(),
                 QString::fromUtf8(tooltip::finishing::kWidth));
        // The correlation follows the stem sum in stem mode, else the master.
        QCOMPARE(shows(shown, "sumCorrelation"), situation == Situation::ApplicationStems);
        // The two correlation readouts are the same check inverted, so exactly one of them is
        // visible in each situation.
        QCOMPARE(shows(shown, "correlation"), situation != Situation::ApplicationStems);
        // The reset button's tooltip is the stereo row of the title table, even in stem
        // situations, since stemMode is passed as false here.
        auto* normal = shown.find<ActionButton>(QStringLiteral("stereoNormalButton"));
        QCOMPARE(normal->title(), QStringLiteral("Stereo normal"));
        QCOMPARE(normal->symbol(), QStringLiteral("arrow.counterclockwise"));
        QCOMPARE(normal->toolTip(), buttonHelp(QStringLiteral("Stereo normal"), false));

        // The switch starts on, and its help text depends only on whether the card runs in the
        // plug-in.
        auto* truePeak = shown.find<QCheckBox>(QStringLiteral("truePeak"));
        QCOMPARE(truePeak->text(), QStringLiteral("True Peak · 4×"));
        QVERIFY(truePeak->isChecked());
        QCOMPARE(truePeak->toolTip(),
                 plugin ? QString::fromUtf8(tooltip::finishing::kTruePeakPlugin)
                        : QString::fromUtf8(tooltip::finishing::kTruePeakApplication));
        QCOMPARE(shows(shown, "bitDepth"), !plugin);
        QCOMPARE(shows(shown, "dither"), !plugin);
        QCOMPARE(shows(shown, "normalize"), !plugin);
        // labelText gives an empty string for a hidden label, so the empty strings expected in the
        // application mean these notes are not shown there.
        QCOMPARE(labelText(shown, "hostExportNote"),
                 plugin ? QStringLiteral("Audio wird von der DAW durch das Plugin geführt. "
                                         "Auflösung, Dithering und den endgültigen Export wählst "
                                         "du beim Bouncen in der DAW.")
                        : QString());
        QCOMPARE(labelText(shown, "hostProjectNote"),
                 plugin ? QStringLiteral("Die DAW speichert Betriebsart und Einstellungen mit dem "
                                         "Projekt. Wiedergabe, Loop und Export werden in der DAW "
                                         "bedient.")
                        : QString());
        QCOMPARE(labelText(shown, "finishingNote"),
                 plugin ? QStringLiteral("RMS und LUFS werden gemessen. Ein Zielwert steuert den "
                                         "Vorschlag; er normalisiert einen DAW-Bounce nicht "
                                         "automatisch.")
                        : QStringLiteral("Die Ziel-Normalisierung gilt für den Dateiexport. Die "
                                         "Live-Vorschau spielt deine aktuellen Einstellungen."));
        // The export controls exist only outside the plug-in; the bit depth starts at 24, and
        // segment 0 is 16 bit, which the options test below relies on.
        if (!plugin) {
            auto* bits = shown.find<SegmentedControl>(QStringLiteral("bitDepth"));
            QCOMPARE(bits->value(), QStringLiteral("24"));
            QCOMPARE(bits->segmentButton(0)->text(), QStringLiteral("16 Bit"));
            QCOMPARE(bits->segmentButton(1)->text(), QStringLiteral("24 Bit"));
            QCOMPARE(bits->toolTip(), QString::fromUtf8(tooltip::finishing::kBitDepth));
            QCOMPARE(shown.find<QCheckBox>(QStringLiteral("dither"))->toolTip(),
                     QString::fromUtf8(tooltip::finishing::kDither));
            QCOMPARE(shown.find<QCheckBox>(QStringLiteral("normalize"))->text(),
                     QStringLiteral("Lautheitsziel beim Export prüfen"));
            QCOMPARE(shown.find<QCheckBox>(QStringLiteral("normalize"))->toolTip(),
                     QString::fromUtf8(tooltip::finishing::kNormalize));
        }
        QVERIFY(!shows(shown, "exportSummaryBlock")); // no export yet
        // Every enabled, visible control, including those checked above, must show a tooltip,
        // either its own or one from an ancestor inside the card.
        QCOMPARE(test::controlsWithoutToolTip(shown.card), QStringList());
        if (!screenshot.isEmpty()) QVERIFY(!test::screenshot(shown.window, screenshot).isNull());
    }

    // The slider snaps to whole percent and runs the change step; "Stereo normal" goes back to
    // 100; a host value of 150.6 reads 150 %.
    void widthSliderAndReset() {
        WindowFixture fixture(Situation::PluginMaster);
        FinishingWindow shown(fixture);
        // Built after the window, so only events from the gestures below are recorded; values()
        // then holds exactly one entry per step.
        test::HostEvents host(*fixture.unit);
        auto* slider =
            shown.find<SmoothSlider>(QStringLiteral("widthSlider"))->findChild<QSlider*>();
        // The position for 137.4 %, taking the slider's range as 0 to 200 %; for example, a
        // maximum of 1000 gives lround(687.0) = 687. The change step snaps the value to 137, and
        // the session, the label and the host all show that.
        slider->setValue(static_cast<int>(std::lround(137.4 / 200 * slider->maximum())));
        QCOMPARE(fixture.model->session().sound.width, 137.0);
        QCOMPARE(labelText(shown, "widthValue"), QStringLiteral("137 %"));
        QCOMPARE(host.values(kWidthAddress), std::vector<float>{137});

        // The reset is a second change step, so the host sees a second event after 137 rather than
        // a replacement of it.
        QTest::mouseClick(shown.find<ActionButton>(QStringLiteral("stereoNormalButton")),
                          Qt::LeftButton);
        QCOMPARE(fixture.model->session().sound.width, 100.0);
        QCOMPARE(host.values(kWidthAddress), (std::vector<float>{137, 100}));

        // The session is set directly instead of through a gesture; the label must show 150 for
        // 150.6, cutting the fraction off instead of rounding up to 151.
        models::Session wide = fixture.model->session();
        wide.sound.width = 150.6;
        fixture.model->setSession(wide);
        // Lets the card handle the model's change before its label is read.
        QCoreApplication::processEvents();
        QCOMPARE(labelText(shown, "widthValue"), QStringLiteral("150 %"));
    }

    // "True Peak · 4×" reaches the host; the export options write the application's session.
    void truePeakReachesTheHostExportOptionsWriteTheSession() {
        WindowFixture fixture(Situation::PluginMaster);
        FinishingWindow shown(fixture);
        test::HostEvents host(*fixture.unit);
        // Clicking near the box's left edge clears the switch; this is a change step, so the host
        // gets the value 0.
        test::clickBox(shown.find<QCheckBox>(QStringLiteral("truePeak")));
        QVERIFY(!fixture.model->session().sound.truePeak);
        QCOMPARE(host.values(kTruePeakAddress), std::vector<float>{0});

        // A second, independent fixture, because the export options are shown only in the
        // application; no host is watched here.
        WindowFixture application(Situation::ApplicationStereo);
        FinishingWindow applicationCard(application);
        test::clickBox(applicationCard.find<QCheckBox>(QStringLiteral("dither")));
        QVERIFY(!application.model->session().exportOptions.dither);
        // Segment 0 is "16 Bit", so the session's bit depth becomes 16.
        QTest::mouseClick(
            applicationCard.find<SegmentedControl>(QStringLiteral("bitDepth"))->segmentButton(0),
            Qt::LeftButton);
        QCOMPARE(application.model->session().exportOptions.bits, std::int64_t{16});
        test::clickBox(applicationCard.find<QCheckBox>(QStringLiteral("normalize")));
        QVERIFY(!application.model->session().exportOptions.normalize);
    }

    // After an export the summary stands under its caption, with its line breaks, selectable.
    void summaryAfterAnExport() {
        // The preset folder and panels are scripted, so importing and exporting run without real
        // dialogs.
        test::FileWindowFixture fixture;
        FinishingWindow shown(fixture);
        QVERIFY(!shows(shown, "exportSummaryBlock"));
        // The answer is queued before the import, because the import's open panel takes the front
        // of the script; an empty script would cancel it.
        fixture.panels->answers.push_back(fixture.sine(QStringLiteral("Mix.wav"), 1));
        fixture.model->importAudio(false);
        // Drives the virtual loop until the job ends; the export below needs the song loaded
        // first.
        QVERIFY(fixture.finishJob());
        QVERIFY(fixture.model->session().song);
        // The save panel of the export takes this path, inside the temporary folder.
        fixture.panels->answers.push_back(
            fixture.folder.filePath(QStringLiteral("Master.wav")).toStdString());
        fixture.model->exportWAV();
        QVERIFY(fixture.finishJob());
        QVERIFY(!fixture.model->exportSummary().isEmpty());
        QVERIFY(shows(shown, "exportSummaryBlock"));
        QCOMPARE(labelText(shown, "summaryCaption"), QStringLiteral("LETZTER GEPRÜFTER EXPORT"));
        auto* summary = shown.find<QLabel>(QStringLiteral("exportSummary"));
        QCOMPARE(summary->text(), fixture.model->exportSummary());
        QVERIFY(summary->text().contains(QLatin1Char('\n')));
        QVERIFY(summary->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(!test::screenshot(shown.window, QStringLiteral("card06-after-export")).isNull());
        // Taller than three text lines, so a summary of several lines is not clipped to one.
        QVERIFY(summary->height() > 3 * summary->fontMetrics().height()); // nothing cut off
    }
};

KM_REGISTER_VIEW_TEST(FinishingCardTests)
#include "FinishingCardTests.moc"
