// LiveMeters over a real PlaybackReadout: texts, bar fills, tooltips and screenshots.
#include "LiveMeters.h"
#include "PlaybackReadout.h"
#include "Tooltips.h"
#include "ViewTestSupport.h"

#include <QLabel>
#include <QProgressBar>

#include <clocale>
#include <cstring>
#include <limits>

using kovix::view::LiveMeters;
using kovix::readouts::PlaybackReadout;
namespace tooltip = kovix::view::tooltip;

namespace {

// Passed as the peak, the reduction and every level to check that NaN leaves the bars empty and
// the level texts dashed.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

QString text(const QWidget& view, const char* name) {
    const auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
    // A missing label yields a "<missing name>" text, so the comparison fails with a readable
    // value instead of a null dereference.
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// The meter's value text and its bar's fill as a share of the whole.
QString meterValue(const QWidget& view, const char* meter) {
    // There are no null checks here: a meter without a "value" label crashes the test.
    return view.findChild<QWidget*>(QString::fromLatin1(meter))
        ->findChild<QLabel*>(QStringLiteral("value"))
        ->text();
}
double meterFill(const QWidget& view, const char* meter) {
    const auto* bar = view.findChild<QWidget*>(QString::fromLatin1(meter))
                          ->findChild<QProgressBar*>(QStringLiteral("bar"));
    // The fill is the bar's value as a share of its range; with minimum 0, maximum 100 and value
    // 25 it is 0.25.
    return double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum());
}

// The reduction meter's tooltip is one of these two texts, chosen by whether the meters are told
// there is a limiter.
const QString kWithLimiter = QString::fromUtf8(tooltip::meters::kReductionWithLimiter);
const QString kWithoutLimiter = QString::fromUtf8(tooltip::meters::kReductionWithoutLimiter);

} // namespace

class LiveMetersTests : public QObject {
    Q_OBJECT

private slots:
    void showsDashesAndEmptyBarsForADefaultReadout() {
        PlaybackReadout readout;
        LiveMeters meters(readout);
        meters.show();
        // A readout that was never updated shows -180.0 dBFS, below the -60 dBFS floor, so the
        // peak bar is empty.
        QCOMPARE(meterValue(meters, "peakMeter"), QStringLiteral("-180.0 dBFS"));
        QCOMPARE(meterFill(meters, "peakMeter"), 0.0);
        QCOMPARE(meterValue(meters, "reductionMeter"), QStringLiteral("0.0 dB"));
        QCOMPARE(meterFill(meters, "reductionMeter"), 0.0);
        QCOMPARE(text(meters, "rmsText"), QStringLiteral("Master RMS: —"));
        QCOMPARE(text(meters, "lufsText"), QStringLiteral("LUFS-I: —"));
        QCOMPARE(text(meters, "truePeakText"), QStringLiteral("True Peak (4×): —"));
        // Meters built with only a readout take the limiter's tooltip.
        QCOMPARE(meters.findChild<QWidget*>(QStringLiteral("reductionMeter"))->toolTip(),
                 kWithLimiter);
        kovix::view::test::screenshot(meters, QStringLiteral("LiveMeters-default"));
    }

    // The peak bar spans -60...0 dBFS, a full reduction bar is 12 dB; outside values are held
    // at the ends and NaN leaves the bar empty.
    void fillsTheBars_data() {
        QTest::addColumn<float>("peak");
        QTest::addColumn<float>("reduction");
        QTest::addColumn<double>("peakFill");
        QTest::addColumn<double>("reductionFill");
        // -30 dBFS lies (-30 + 60) / 60 = 0.5 up the peak range, and 6 of 12 dB is 0.5 of the
        // reduction bar.
        QTest::newRow("half") << -30.0f << 6.0f << 0.5 << 0.5;
        QTest::newRow("full") << 0.0f << 12.0f << 1.0 << 1.0;
        // 3 dBFS and 15 dB lie beyond the ends and are held at a full bar; the "under" row holds
        // -90 dBFS and -3 dB at an empty one.
        QTest::newRow("over") << 3.0f << 15.0f << 1.0 << 1.0;
        QTest::newRow("bottom") << -60.0f << 0.0f << 0.0 << 0.0;
        QTest::newRow("under") << -90.0f << -3.0f << 0.0 << 0.0;
        // -45 dBFS gives 15 / 60 = 0.25, and 3 of 12 dB gives the same share.
        QTest::newRow("quarter") << -45.0f << 3.0f << 0.25 << 0.25;
        QTest::newRow("nan") << kNaN << kNaN << 0.0 << 0.0;
    }
    void fillsTheBars() {
        QFETCH(float, peak);
        QFETCH(float, reduction);
        QFETCH(double, peakFill);
        QFETCH(double, reductionFill);
        PlaybackReadout readout;
        LiveMeters meters(readout);
        readout.update(peak, reduction, 0, 0, -180, -180);
        // The meters are never shown or given an event-loop turn, so update sets the bars at once.
        QCOMPARE(meterFill(meters, "peakMeter"), peakFill);
        QCOMPARE(meterFill(meters, "reductionMeter"), reductionFill);
    }

    // Under de_DE the C library writes a decimal comma; the meters keep the full stop.
    void formatsLevelsWithAFullStop_data() {
        QTest::addColumn<float>("level");
        QTest::addColumn<QString>("peak");
        QTest::addColumn<QString>("rms");
        QTest::addColumn<QString>("lufs");
        QTest::addColumn<QString>("truePeak");
        // Peak, RMS and LUFS use one decimal; true peak uses two, so -14.04 stays -14.04 there.
        QTest::newRow("measured") << -14.04f << "-14.0 dBFS"
                                  << "Master RMS: -14.0 dBFS"
                                  << "LUFS-I: -14.0"
                                  << "True Peak (4×): -14.04 dBTP";
        QTest::newRow("just measured") << -178.9f << "-178.9 dBFS"
                                       << "Master RMS: -178.9 dBFS"
                                       << "LUFS-I: -178.9"
                                       << "True Peak (4×): -178.90 dBTP";
        // At -179 the RMS, LUFS and true-peak texts turn to a dash, while -178.9 is still printed;
        // the peak text is always a number.
        QTest::newRow("at -179") << -179.0f << "-179.0 dBFS"
                                 << "Master RMS: —"
                                 << "LUFS-I: —"
                                 << "True Peak (4×): —";
        // 0.996 rounds up to 1.0 and 1.00, printed with no plus sign.
        QTest::newRow("over zero") << 0.996f << "1.0 dBFS"
                                   << "Master RMS: 1.0 dBFS"
                                   << "LUFS-I: 1.0"
                                   << "True Peak (4×): 1.00 dBTP";
        // The peak text prints NaN as "nan"; the other readings show a dash.
        QTest::newRow("nan") << kNaN << "nan dBFS"
                             << "Master RMS: —"
                             << "LUFS-I: —"
                             << "True Peak (4×): —";
    }
    void formatsLevelsWithAFullStop() {
        QFETCH(float, level);
        QFETCH(QString, peak);
        QFETCH(QString, rms);
        QFETCH(QString, lufs);
        QFETCH(QString, truePeak);
        // This precondition requires the process to run with a comma as the C decimal point; only
        // then does the full stop in the expected texts show that the meters ignore the locale.
        QCOMPARE(std::strcmp(std::localeconv()->decimal_point, ","), 0);

        PlaybackReadout readout;
        LiveMeters meters(readout);
        meters.show();
        // The level fills the first reading and the last three; a reduction of 2.25 is expected to
        // read "2.3 dB".
        readout.update(level, 2.25f, 0, 0, level, level, level);
        QCoreApplication::processEvents(); // the new texts' layout, as between two ticks
        QCOMPARE(meterValue(meters, "peakMeter"), peak);
        QCOMPARE(meterValue(meters, "reductionMeter"), QStringLiteral("2.3 dB"));
        QCOMPARE(text(meters, "rmsText"), rms);
        QCOMPARE(text(meters, "lufsText"), lufs);
        QCOMPARE(text(meters, "truePeakText"), truePeak);
    }

    void namesTheSignalAndItsLimiter() {
        PlaybackReadout readout;
        // The readout holds values before the meters exist, so construction must show the current
        // state; -15.26 reads -15.3.
        readout.update(-7.5f, 4.1f, 0, 0, -15.26f, -13.94f, -0.87f);
        // The false argument selects the tooltip for a signal without a limiter.
        LiveMeters meters(readout, QStringLiteral("Stem Bässe"), false);
        meters.show();
        QCOMPARE(text(meters, "rmsText"), QStringLiteral("Stem Bässe RMS: -15.3 dBFS"));
        QCOMPARE(meters.findChild<QWidget*>(QStringLiteral("reductionMeter"))->toolTip(),
                 kWithoutLimiter);
        kovix::view::test::screenshot(meters, QStringLiteral("LiveMeters-stem"));

        meters.setLabel(QStringLiteral("Master"));
        meters.setHasLimiter(true);
        // setLabel and setHasLimiter rewrite the shown text and the tooltip in place, without a
        // new update.
        QCOMPARE(text(meters, "rmsText"), QStringLiteral("Master RMS: -15.3 dBFS"));
        QCOMPARE(meters.findChild<QWidget*>(QStringLiteral("reductionMeter"))->toolTip(),
                 kWithLimiter);
    }

    void carriesTheTooltipsOfItsReadings() {
        PlaybackReadout readout;
        LiveMeters meters(readout);
        // Each reading's widget carries its own tooltip constant.
        QCOMPARE(meters.findChild<QWidget*>(QStringLiteral("peakMeter"))->toolTip(),
                 QString::fromUtf8(tooltip::meters::kOutputPeak));
        QCOMPARE(meters.findChild<QWidget*>(QStringLiteral("rmsText"))->toolTip(),
                 QString::fromUtf8(tooltip::meters::kRms));
        QCOMPARE(meters.findChild<QWidget*>(QStringLiteral("lufsText"))->toolTip(),
                 QString::fromUtf8(tooltip::meters::kLufs));
        QCOMPARE(meters.findChild<QWidget*>(QStringLiteral("truePeakText"))->toolTip(),
                 QString::fromUtf8(tooltip::meters::kTruePeak));
    }

    // A long stem name is shortened in the middle; both ends stay readable.
    void shortensALongLabelInTheMiddle() {
        PlaybackReadout readout;
        readout.update(-1.2f, 8.4f, 0, 0, -9.83f, -8.96f, -0.31f);
        const QString name = QStringLiteral("Stem Übersteuerte Gitarren Dopplung links außen");
        LiveMeters meters(readout, name);
        // At 260 pixels wide, the label and its value cannot both fit, so the label has to be
        // shortened.
        meters.resize(260, meters.sizeHint().height());
        meters.show();
        QVERIFY(QTest::qWaitForWindowExposed(&meters));
        const QString shown = text(meters, "rmsText");
        QVERIFY2(shown.contains(QStringLiteral("…")), qPrintable(shown));
        QVERIFY2(shown.startsWith(QStringLiteral("Stem Ü")), qPrintable(shown));
        // The value at the end stays whole; only the name loses its middle.
        QVERIFY2(shown.endsWith(QStringLiteral("-9.8 dBFS")), qPrintable(shown));
        kovix::view::test::screenshot(meters, QStringLiteral("LiveMeters-long-label"));
    }

    void screenshotsOfPlayingStates() {
        PlaybackReadout readout;
        LiveMeters meters(readout);
        meters.show();
        readout.update(-6.2f, 3.4f, 42, 180, -14.2f, -13.9f, -1.02f);
        kovix::view::test::screenshot(meters, QStringLiteral("LiveMeters-playing"));
        // An overloading update on shown meters: 3 dBFS is held at a full peak bar.
        readout.update(3.0f, 15.0f, 42, 180, -6.1f, -5.2f, 2.47f);
        kovix::view::test::screenshot(meters, QStringLiteral("LiveMeters-overload"));
        QCOMPARE(meterFill(meters, "peakMeter"), 1.0);
    }
};

KM_REGISTER_VIEW_TEST(LiveMetersTests)
#include "LiveMetersTests.moc"
