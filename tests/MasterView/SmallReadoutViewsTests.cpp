// PlaybackClock, StereoReadout and PluginSignalIndicator over real readouts.
#include "PlaybackClock.h"
#include "PlaybackReadout.h"
#include "PluginSignalIndicator.h"
#include "PluginSignalReadout.h"
#include "StereoReadout.h"
#include "Tooltips.h"
#include "ViewTestSupport.h"

#include <QLabel>

#include <chrono>
#include <functional>
#include <limits>

using kovix::view::PlaybackClock;
using kovix::readouts::PlaybackReadout;
using kovix::view::PluginSignalIndicator;
using kovix::readouts::PluginSignalReadout;
using kovix::view::StereoReadout;
namespace tooltip = kovix::view::tooltip;
namespace test = kovix::view::test;

namespace {

// The colours the views promise: the accent sRGB (0.30, 0.81, 0.73), the standard orange and
// gray of the dark look, and secondary text as white at 55 %.
const QColor kAccent(77, 207, 186);
// Orange marks the stereo warning and the error dot; gray marks the waiting, no-blocks and paused
// dots.
const QColor kOrange(255, 159, 10);
const QColor kGray(142, 142, 147);

// The colour is read from the palette's WindowText role, so its alpha counts as well. The stereo
// test relies on that for secondary text, which is white at 55 % alpha (qRound(140.25) = 140).
QColor textColour(const QWidget& label) {
    return label.palette().color(QPalette::WindowText);
}

// Puts a signal readout into one of its states through its public updates.
using SignalScript = std::function<void(PluginSignalReadout&, std::chrono::seconds& clock)>;

} // namespace

// The metatype lets QTest::addColumn<SignalScript> and QFETCH store and return the std::function
// in the data table.
Q_DECLARE_METATYPE(SignalScript)

class SmallReadoutViewsTests : public QObject {
    Q_OBJECT

private slots:
    // Fractions are cut off, not rounded (59.99 gives 00:59). Minutes never roll over into hours
    // (3600 gives 60:00, 6000 gives 100:00). Negative and NaN inputs show zero, while infinity is
    // expected to saturate at the largest 64-bit second count instead of falling to zero.
    void clockTexts_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "00:00";
        QTest::newRow("59 s") << 59.0 << "00:59";
        QTest::newRow("fraction dropped") << 59.99 << "00:59";
        QTest::newRow("3599 s") << 3599.0 << "59:59";
        QTest::newRow("3600 s") << 3600.0 << "60:00";
        QTest::newRow("6000 s") << 6000.0 << "100:00";
        QTest::newRow("negative") << -5.0 << "00:00";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "00:00";
        // 2^63 - 1 seconds: 153722867280912930 minutes and 7 seconds.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity()
                                  << "153722867280912930:07";
    }
    // PlaybackClock::clock is called statically, so the formatting is checked without a widget.
    void clockTexts() {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(PlaybackClock::clock(seconds), expected);
    }

    // The clock starts as "00:00 / 00:00" before any readout update arrives.
    void clockFollowsTheReadoutUnlessStarting() {
        PlaybackReadout readout;
        PlaybackClock clock(readout, false);
        clock.show();
        QCOMPARE(clock.text(), QStringLiteral("00:00 / 00:00"));
        test::screenshot(clock, QStringLiteral("PlaybackClock-default"));

        // Only the third and fourth arguments, position and length in seconds, show up in the
        // clock here: 75.9 truncates to 01:15 and 3600.4 to 60:00.
        readout.update(-180, 0, 75.9, 3600.4, -180, -180);
        QCOMPARE(clock.text(), QStringLiteral("01:15 / 60:00"));
        test::screenshot(clock, QStringLiteral("PlaybackClock-playing"));

        // A slightly negative position reads as 00:00, while the 6000-second length still prints
        // as 100:00.
        readout.update(-180, 0, -0.5, 6000, -180, -180);
        QCOMPARE(clock.text(), QStringLiteral("00:00 / 100:00"));

        // While starting, the fixed text replaces both times, and a readout update does not bring
        // them back.
        clock.setStarting(true);
        QCOMPARE(clock.text(), QStringLiteral("Startet …"));
        readout.update(-180, 0, 12, 180, -180, -180);
        QCOMPARE(clock.text(), QStringLiteral("Startet …"));
        test::screenshot(clock, QStringLiteral("PlaybackClock-starting"));
        // Leaving the starting state shows the update that arrived in the meantime (12 and 180
        // seconds give 00:12 / 03:00).
        clock.setStarting(false);
        QCOMPARE(clock.text(), QStringLiteral("00:12 / 03:00"));
    }

    // The warning starts below -0.2, compared on the rounded 32-bit value.
    void stereoReadoutWarnsBelowMinus02_data() {
        // -0.204 rounds to -0.20 and does not warn, while -0.21 does. 0.125 displays as 0.13.
        QTest::addColumn<float>("correlation");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("warning");
        QTest::newRow("default") << 1.0f << "Stereo-Korrelation: 1.00" << false;
        QTest::newRow("-0.20") << -0.20f << "Stereo-Korrelation: -0.20" << false;
        QTest::newRow("-0.204") << -0.204f << "Stereo-Korrelation: -0.20" << false;
        QTest::newRow("-0.21") << -0.21f << "Stereo-Korrelation: -0.21 · In Mono prüfen" << true;
        QTest::newRow("-1") << -1.0f << "Stereo-Korrelation: -1.00 · In Mono prüfen" << true;
        QTest::newRow("0.125") << 0.125f << "Stereo-Korrelation: 0.13" << false;
    }
    void stereoReadoutWarnsBelowMinus02() {
        QFETCH(float, correlation);
        QFETCH(QString, expected);
        QFETCH(bool, warning);
        PlaybackReadout readout;
        StereoReadout view(readout);
        view.show();
        // The correlation is the eighth update argument; the earlier ones are given only to reach
        // it.
        readout.update(-180, 0, 0, 0, -180, -180, -180, correlation);
        QCOMPARE(view.text(), expected);
        // The warning text is opaque orange, and the normal text is white at 55 % alpha, checked
        // in the next line.
        QVERIFY(test::sameColour(textColour(view), warning ? kOrange : QColor(255, 255, 255)));
        QCOMPARE(textColour(view).alpha(), warning ? 255 : qRound(0.55 * 255));
        QCOMPARE(view.toolTip(), QString::fromUtf8(tooltip::meters::kStereoCorrelation));
        // Only the default and the warning row are saved as screenshots.
        if (QByteArray(QTest::currentDataTag()) == "-0.21" ||
            QByteArray(QTest::currentDataTag()) == "default")
            test::screenshot(view, QStringLiteral("StereoReadout-") + QTest::currentDataTag());
    }

    // The dot's colour is read from the rendered pixels.
    void signalIndicatorShowsEachState_data() {
        using namespace std::chrono_literals;
        // Each row's script drives the readout into one state. The clock is passed by reference so
        // a script can move the fake time between updates.
        QTest::addColumn<SignalScript>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("peak");
        QTest::addColumn<QColor>("dot");
        // The waiting state comes from a readout that has never been updated.
        QTest::newRow("waiting") << SignalScript([](auto&, auto&) {}) << "Warte auf Audio aus der DAW"
                                 << "—" << kGray;
        // A nonzero third argument is shown as an error code in the text and turns the dot orange.
        QTest::newRow("error") << SignalScript([](auto& r, auto&) { r.update(0, -180, -10874); })
                               << "Audio-Verbindung: Fehler -10874"
                               << "—" << kOrange;
        // A first argument of zero with no error reads as no audio blocks yet.
        QTest::newRow("no-blocks") << SignalScript([](auto& r, auto&) { r.update(0, -180, 0); })
                                   << "Noch keine Audioblöcke – in der DAW abspielen"
                                   << "—" << kGray;
        // The same first value, reported again two seconds later, reads as a paused flow. The last
        // peak stays visible but the dot turns gray.
        QTest::newRow("paused") << SignalScript([](auto& r, auto& clock) {
            r.update(4096, -12.34f, 0);
            clock += 2s;
            r.update(4096, -12.34f, 0);
        }) << "Audiofluss pausiert – in der DAW abspielen"
                                << "-12.3 dBFS" << kGray;
        // The peak is shown with one decimal, so -6.05f prints as -6.1.
        QTest::newRow("signal") << SignalScript([](auto& r, auto&) { r.update(512, -6.05f, 0); })
                                << "Signal aus der DAW kommt an"
                                << "-6.1 dBFS" << kAccent;
        // A flowing input at -150 dBFS counts as silent, yet the dot keeps the accent colour and
        // the number is shown.
        QTest::newRow("silent") << SignalScript([](auto& r, auto&) { r.update(512, -150, 0); })
                                << "Audiofluss aktiv · Eingang ist still"
                                << "-150.0 dBFS" << kAccent;
        // At -179 the peak shows a dash, while -178.9 in the next row still shows a number, so the
        // cut-off lies between the two.
        QTest::newRow("dash at -179")
            << SignalScript([](auto& r, auto&) { r.update(512, -179, 0); })
            << "Audiofluss aktiv · Eingang ist still"
            << "—" << kAccent;
        QTest::newRow("number at -178.9")
            << SignalScript([](auto& r, auto&) { r.update(512, -178.9f, 0); })
            << "Audiofluss aktiv · Eingang ist still"
            << "-178.9 dBFS" << kAccent;
    }
    void signalIndicatorShowsEachState() {
        QFETCH(SignalScript, script);
        QFETCH(QString, text);
        QFETCH(QString, peak);
        QFETCH(QColor, dot);
        // Fake time starts at 3600 s. The readout's injected time source turns this duration into
        // a steady_clock time point, so scripts control elapsed time exactly.
        std::chrono::seconds clock{3600};
        PluginSignalReadout readout(
            [&clock] { return std::chrono::steady_clock::time_point(clock); });
        PluginSignalIndicator indicator(readout);
        indicator.resize(420, indicator.sizeHint().height());
        indicator.show();
        script(readout, clock);

        QCOMPARE(indicator.findChild<QLabel*>(QStringLiteral("signalText"))->text(), text);
        QCOMPARE(indicator.findChild<QLabel*>(QStringLiteral("signalPeak"))->text(), peak);
        auto* dotWidget = indicator.findChild<QWidget*>(QStringLiteral("signalDot"));
        QCOMPARE(dotWidget->size(), QSize(6, 6));
        // Pixel (3, 3) is the centre of the 6 × 6 dot. Grabbing it checks the colour that is
        // actually drawn, not just a property.
        const QColor centre = dotWidget->grab().toImage().pixelColor(3, 3);
        QVERIFY2(test::sameColour(centre, dot), qPrintable(centre.name()));
        QCOMPARE(indicator.toolTip(), QString::fromUtf8(tooltip::meters::kPluginSignal));
        // Data tags contain spaces, which are replaced by hyphens for the screenshot name.
        test::screenshot(indicator,
                         QStringLiteral("PluginSignalIndicator-") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // In a narrow row the status text wraps onto a second line instead of being cut off.
    void signalIndicatorWrapsIntoTwoLines() {
        PluginSignalReadout readout;
        // This update gives the long no-blocks text, which needs wrapping at 200 pixels.
        readout.update(0, -180, 0);
        PluginSignalIndicator indicator(readout);
        // heightForWidth(200) sizes the indicator for its wrapped text; a plain size hint would
        // give one line's height.
        indicator.resize(200, indicator.heightForWidth(200));
        indicator.show();
        // Waiting for exposure lets the layout give the label its final height before it is
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(&indicator));
        test::screenshot(indicator, QStringLiteral("PluginSignalIndicator-narrow"));
        const auto* text = indicator.findChild<QLabel*>(QStringLiteral("signalText"));
        const int line = text->fontMetrics().lineSpacing();
        // At least two line spacings means the text wrapped onto a second line.
        QVERIFY2(text->height() >= 2 * line, qPrintable(QString::number(text->height())));
        // The label's own height for its width must fit in the height it got, so no line is
        // clipped.
        QVERIFY(text->heightForWidth(text->width()) <= text->height());
    }
};

KM_REGISTER_VIEW_TEST(SmallReadoutViewsTests)
#include "SmallReadoutViewsTests.moc"
