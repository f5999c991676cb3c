// The equalizer card over real workflow models, driven with real pointer and key events.
// Expected positions and values come from the plot's formulas written out here.
#include "BandColors.h"
#include "BandTabs.h"
#include "EQPlot.h"
#include "EqualizerPanel.h"
#include "FramedButton.h"
#include "SegmentedControl.h"
#include "Tooltips.h"
#include "ViewTestSupport.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolTip>
#include <cmath>
#include <functional>
#include <random>

using namespace kovix;
using namespace kovix::view;
using namespace kovix::view::test;
using models::EQBand;
using models::FilterKind;

namespace {

// Width of the plot widget; every x formula below derives its plot width from it, and the panel is
// sized so that the plot gets exactly this width.
constexpr int kPlotWidgetWidth = 1040;

// The plot rectangle and axes as the plot's formulas give them.
double plotWidth() {
    // The axes start 34 px from the plot's left edge and end 18 px before its right edge, leaving
    // 1040 − 52 = 988 px of frequency axis.
    return kPlotWidgetWidth - 52;
}
double xOf(double frequency) {
    // A log axis over three decades, 20 Hz to 20 kHz. For example, 200 Hz gives log10(10)/3 = 1/3,
    // so x = 34 + 988/3 ≈ 363.3. Frequencies outside the range are clamped to 34 or 1022.
    return 34 + std::log10(std::clamp(frequency, 20.0, 20000.0) / 20) / 3 * plotWidth();
}
double yOf(double gain) {
    // A linear axis from +18 dB at y 18 down to −18 dB at y 260. For example, 0 dB gives 18 +
    // 18/36 × 242 = 139, the middle line the tests use.
    return 18 + (18 - std::clamp(gain, -18.0, 18.0)) / 36 * 242;
}
double frequencyAtX(double x) {
    // Inverse of xOf without the clamp: the fraction along the 988 px axis is raised as a power of
    // 1000, because the axis spans three decades.
    return 20 * std::pow(1000.0, (x - 34) / plotWidth());
}
double gainAtY(double y) {
    // Inverse of yOf without the clamp, so points above or below the plot give gains beyond ±18
    // dB.
    return 18 - (y - 18) / 242 * 36;
}

// A window fixture and a panel built on its model. The fixture is declared first so that it is
// constructed before the panel, whose constructor takes the fixture's model.
struct Card {
    WindowFixture fixture;
    EqualizerPanel panel;
    explicit Card(Situation situation = Situation::ApplicationStereo)
        : fixture(situation), panel(*fixture.model) {
        // The extra 36 px are for the card around the plot. defaultCard checks that the plot ends
        // up exactly kPlotWidgetWidth wide, which the axis formulas rely on.
        panel.resize(kPlotWidgetWidth + 36, panel.sizeHint().height());
        panel.show();
        // Lets layout and the first paint run before any test reads geometry or pixels.
        settle();
    }
    workflow::MasterModel& model() { return *fixture.model; }
    const std::vector<EQBand>& bands() { return model().editEQ(); }
    eq::EQPlot& plot() { return panel.plot(); }
    template <class T>
    T* find(const QString& name) {
        return panel.findChild<T*>(name);
    }
    void settle() {
        // Several passes, so that events posted while earlier ones are handled are delivered too.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void setBand(int index, const EQBand& band) {
        model().setBand(index, band);
        settle();
    }
    // The point of a band, rounded to the pixel a pointer can press.
    QPoint pointOf(const EQBand& band) {
        // Bells sit at their own gain. Notches sit on the bottom edge at −18 dB. Every other kind
        // (the cuts) sits at −3.0103 dB, the half-power level.
        const double gain = band.kind == FilterKind::bell    ? band.gain
                            : band.kind == FilterKind::notch ? -18
                                                             : -3.0103;
        // Rounds to whole pixels, so a press can land up to half a pixel from the exact point.
        return QPoint(int(std::lround(xOf(band.frequency))), int(std::lround(yOf(gain))));
    }
    // Presses, moves halfway, moves to the end and releases as one gesture. With a zero offset
    // this is a plain press and release on the spot.
    void drag(QPoint from, QPoint by) {
        QTest::mousePress(&plot(), Qt::LeftButton, {}, from);
        QTest::mouseMove(&plot(), from + by / 2);
        QTest::mouseMove(&plot(), from + by);
        QTest::mouseRelease(&plot(), Qt::LeftButton, {}, from + by);
        settle();
    }
    void doubleClick(QPointF at) {
        // A full click comes first and then the double click, as a pointer produces them. The
        // first click alone can already select a point.
        QTest::mouseClick(&plot(), Qt::LeftButton, {}, at.toPoint());
        QTest::mouseDClick(&plot(), Qt::LeftButton, {}, at.toPoint());
        settle();
    }
    void click(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        // On a missing widget this records the failure and returns from this helper only.
        QVERIFY2(button, qPrintable(name));
        // A checkbox takes clicks on its box and title, at its left end.
        const bool box = qobject_cast<QCheckBox*>(button);
        // Checkboxes are clicked 8 px from their left edge, on the box. Other buttons are clicked
        // in their centre.
        QTest::mouseClick(button, Qt::LeftButton, {},
                          box ? QPoint(8, button->height() / 2) : button->rect().center());
        settle();
    }
    // Types a text into a number field, which keeps the focus and the text uncommitted.
    void typeWithoutReturn(const QString& field, const QString& text) {
        auto* edit = find<QLineEdit>(field);
        QVERIFY2(edit, qPrintable(field));
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            // Each character is sent as a key press that carries only its text. This lets
            // characters without a key code, such as the typographic minus used below, reach the
            // field. No focus change happens here, so nothing is committed.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
    // Types a text into a number field and commits it with Return.
    void type(const QString& field, const QString& text) {
        typeWithoutReturn(field, text);
        // Return is what commits the text; settle lets the model update reach the panel.
        QTest::keyClick(find<QLineEdit>(field), Qt::Key_Return);
        settle();
    }
    // A plug-in whose host runs the unit at this rate.
    void setUnitRate(double rate) {
        // Input and output busses both get the stereo format at this rate, and refresh makes the
        // panel read it again. The slider end and the drag limits depend on the rate.
        fixture.unit->inputBusses()[0].setFormat(platform::standardFormat(rate, 2));
        fixture.unit->outputBusses()[0].setFormat(platform::standardFormat(rate, 2));
        panel.refresh();
    }
    QImage image(const QString& name) { return screenshot(panel, name); }
    QColor pixel(const QImage& image, QPointF inPlot) {
        // The screenshot is of the whole panel, so plot coordinates are mapped into panel
        // coordinates before the pixel is read.
        const QPoint at = plot().mapTo(&panel, inPlot.toPoint());
        return image.pixelColor(at);
    }
};

// Blends one opaque colour over another per channel, rounded. For example, black at 0.2 over a
// channel value of 100 gives 100 + (0 − 100) × 0.2 = 80. Alpha is ignored.
QColor over(QColor below, QColor above, double opacity) {
    auto mix = [&](int b, int a) { return int(std::lround(b + (a - b) * opacity)); };
    return QColor(mix(below.red(), above.red()), mix(below.green(), above.green()),
                  mix(below.blue(), above.blue()));
}

} // namespace

// Each private slot runs as one test case, and each case builds its own Card, so no state carries
// over between cases.
class EqualizerPanelTests : public QObject {
    Q_OBJECT

private slots:
    void defaultCard() {
        Card card;
        QCOMPARE(card.find<QLabel>("eqCount")->text(),
                 QStringLiteral("04  FREQUENZEN · 6/16 PUNKTE"));
        QVERIFY(card.find<QCheckBox>("singleCurves")->isChecked());
        // 280 = 18 px above the +18 dB line, 242 px of axis and 20 px below the −18 dB line.
        QCOMPARE(card.plot().height(), 280);
        QCOMPARE(card.plot().width(), kPlotWidgetWidth);
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(card.find<QAbstractButton>(QStringLiteral("bandTab%1").arg(i))->text(),
                     QStringLiteral("Band %1").arg(i));
        // Tabs exist only for existing bands: there is no seventh.
        QVERIFY(!card.find<QAbstractButton>("bandTab7"));
        QCOMPARE(card.find<QLabel>("selectedBand")->text(), QStringLiteral("Ausgewählt: Band 1"));
        QCOMPARE(card.find<QCheckBox>("bandActive")->text(), QStringLiteral("Band 1 aktiv"));
        QCOMPARE(card.find<QLabel>("dynamicReadout")->text(),
                 QStringLiteral("Dynamische Absenkung: 0.0 dB"));
        const QImage shot = card.image("EqualizerPanel-default");

        // Pixel probes: the default spectrum lies flat on the bottom edge, so the plot's
        // free space shows only its black veil over the card.
        const QColor veiled = over(panel(), Qt::black, 0.2);
        // 3 kHz at y 120 lies between the gain lines and away from every default point, so only
        // the veil shows there.
        QVERIFY(sameColour(card.pixel(shot, {xOf(3000), 120}), veiled));
        // A band's colour at its point (band 1, orange, 0.9 over the plot), off its number.
        const QColor orange(255, 149, 0);
        // 6 px left of band 1's point (80 Hz, 0 dB) and 1 px below it, beside the number drawn on
        // the point.
        QVERIFY(sameColour(card.pixel(shot, {xOf(80) - 6, yOf(0) + 1}), over(veiled, orange, 0.9)));
    }

    void sumLineAndSpectrumProbes() {
        Card card(Situation::PluginMaster);
        std::vector<EQBand> bands = card.bands();
        // Turns every band off in one edit of the whole EQ.
        for (auto& band : bands) band.enabled = false;
        card.model().setEditEQ(bands);
        card.settle();
        QImage shot = card.image("EqualizerPanel-all-disabled");
        // Every band off: the accent sum line runs across the middle (0 dB).
        for (double f : {30.0, 400.0, 9000.0})
            QVERIFY(sameColour(card.pixel(shot, {xOf(f), yOf(0)}), accent()));

        // Noise through the unit: the poll brings a live spectrum; its bins stay below 0 dBFS.
        card.setUnitRate(48000);
        // Render resources must be allocated before the render block is called.
        card.fixture.unit->allocateRenderResources();
        // A fixed seed keeps the noise, and so the screenshot, the same on every run.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
        // 48000 frames is one second of noise at 48 kHz.
        render(card, 48000, [&](std::uint64_t) { return noise(random); });
        // 100 ms of fixture time lets the panel's poll fetch the readout.
        card.fixture.advance(std::chrono::milliseconds(100));
        card.settle();
        const auto& spectrum = card.model().readout().snapshot().spectrum;
        QCOMPARE(int(spectrum.size()), 64);
        // A maximum above −90 dB shows that the spectrum holds live values; the bound at 0 dBFS is
        // checked by the pixel probe below.
        QVERIFY(*std::max_element(spectrum.begin(), spectrum.end()) > -90);
        shot = card.image("EqualizerPanel-live-spectrum");
        // Below the spectrum's outline the plot shows its white fill over the veil.
        const QColor veiled = over(panel(), Qt::black, 0.2);
        // y 240 is near the bottom, under the outline of any spectrum the noise produces.
        QVERIFY(sameColour(card.pixel(shot, {xOf(3000), 240}), over(veiled, Qt::white, 0.09)));
        // The 64 bins are spread evenly across the axis, so bin i sits at 34 + i/63 × 988. Bin 36
        // is at 34 + 564.6 ≈ 598.6 px.
        const double bin36 = 34 + 36 / 63.0 * plotWidth();
        // y 25 corresponds to about +17 dB on the gain axis. The noise spectrum does not reach up
        // there, so only the veil shows.
        QVERIFY(sameColour(card.pixel(shot, {bin36, 25}), veiled)); // noise stays far below 0 dBFS

        // A full-scale square wave reaches 0 dBFS in its bin: the outline touches the top.
        render(card, 48000, [](std::uint64_t frame) { return (frame / 24) % 2 ? -1.0f : 1.0f; });
        card.fixture.advance(std::chrono::milliseconds(100));
        card.settle();
        // The test expects the fundamental to reach at least 0 dBFS in bin 36.
        QVERIFY(spectrum[36] >= 0);
        shot = card.image("EqualizerPanel-full-scale");
        for (double y : {22.0, 25.0})
            QVERIFY(card.pixel(shot, {bin36, y}).red() >= over(veiled, Qt::white, 0.09).red() - 1);
    }

    void tabsColoursAndCentring() {
        Card card;
        // Ten more bands bring the count to sixteen, the maximum. Each add must report success.
        for (int i = 0; i < 10; ++i) QVERIFY(card.model().addBand(100 + 1000 * i, 0));
        card.settle();
        QCOMPARE(card.find<QLabel>("eqCount")->text(),
                 QStringLiteral("04  FREQUENZEN · 16/16 PUNKTE"));
        // Expected HSV hues for the colours of bands 7 to 16, compared within 2e-3. Bands 1 to 6
        // are not checked here.
        const double hues[] = {0.7082, 0.3262, 0.9443, 0.5623, 0.1803,
                               0.7984, 0.4164, 0.0344, 0.6525, 0.2705};
        for (int i = 6; i < 16; ++i) {
            const QColor c = eq::bandColor(i);
            QVERIFY(std::abs(c.hsvHueF() - hues[i - 6]) < 2e-3);
            QVERIFY(std::abs(c.hsvSaturationF() - 0.7) < 1e-3);
        }
        auto& tabs = *card.find<eq::BandTabs>("bandTabs");
        // How far a tab's centre lies from the viewport's centre, in viewport pixels; 0 means
        // centred.
        auto centreOffset = [&](int index) {
            const QWidget* tab = tabs.tab(index);
            return tab->x() + tab->width() / 2 - tabs.horizontalScrollBar()->value() -
                   tabs.viewport()->width() / 2;
        };
        // The strip must either scroll or already be wider than 16 × 114 = 1824 px. Otherwise the
        // centring checks below would prove nothing.
        QVERIFY(tabs.horizontalScrollBar()->maximum() > 0 || tabs.viewport()->width() > 16 * 114);
        // A tab in the middle scrolls to the centre; the last ones as far as the strip goes.
        card.click("bandTab9");
        // Up to one pixel of slack, from the integer halving of widths.
        QVERIFY(std::abs(centreOffset(8)) <= 1);
        card.image("EqualizerPanel-16-bands");
        card.click("bandTab12");
        QCOMPARE(card.panel.current(), 11);
        // A tab near the end cannot reach the centre, so the strip stops at its scroll maximum.
        QCOMPARE(tabs.horizontalScrollBar()->value(), tabs.horizontalScrollBar()->maximum());

        // Reset with band 12 selected: six bands, tab 6 highlighted and centred, selection kept.
        card.click("resetEQ");
        QCOMPARE(int(card.bands().size()), 6);
        // The selection keeps its index 11 even though that band is gone. The highlighted tab
        // (current) falls back to the last band, index 5.
        QCOMPARE(card.panel.selected(), 11);
        QCOMPARE(card.panel.current(), 5);
        QCOMPARE(card.find<QLabel>("selectedBand")->text(), QStringLiteral("Ausgewählt: Band 6"));
        // Six tabs no longer need scrolling.
        QCOMPARE(tabs.horizontalScrollBar()->value(), 0);
    }

    // Band 3 is a bell at 750 Hz and 0 dB. Moving it 60 px right and 45 px up gives about 1141 Hz
    // and 18 − 76/242 × 36 ≈ 6.69 dB.
    void dragABell() {
        Card card;
        const EQBand before = card.bands()[2];
        const QPoint from = card.pointOf(before);
        card.drag(from, {60, -45});
        const EQBand& after = card.bands()[2];
        QCOMPARE(card.panel.current(), 2);
        // The expectation adds the 60 px to the exact xOf(750), not to the rounded press point. So
        // the drag must move the band by the pointer's offset, not to the pointer's absolute
        // position.
        QVERIFY(std::abs(after.frequency - frequencyAtX(xOf(750) + 60)) < 1e-6);
        QVERIFY(std::abs(after.gain - gainAtY(yOf(0) - 45)) < 1e-9);
        card.image("EqualizerPanel-after-drag");
        // A second of fixture time passes before the undo history is checked.
        card.fixture.advance(std::chrono::seconds(1));
        QVERIFY(card.model().canUndo());
        card.model().undo();
        card.settle();
        QCOMPARE(card.bands()[2], before); // the whole drag was one step
        QVERIFY(!card.model().canUndo());
    }

    // Cuts and notches have no gain to set, so vertical drags, up or down, must leave the band
    // exactly as it was.
    void verticalDragsOfCutsAndNotchesChangeNothing() {
        Card card;
        for (FilterKind kind : {FilterKind::highPass, FilterKind::lowPass, FilterKind::notch}) {
            EQBand band = card.bands()[3];
            band.kind = kind;
            // Writes the kind through the model first, so that pointOf finds the point where the
            // plot now draws it.
            card.setBand(3, band);
            card.drag(card.pointOf(band), {0, -70});
            QCOMPARE(card.bands()[3], band);
            card.drag(card.pointOf(band), {0, 90});
            QCOMPARE(card.bands()[3], band);
        }
    }

    void dragsPinAtTheEdges() {
        Card card(Situation::PluginMaster);
        // At 44.1 kHz, 0.49 × 44100 = 21609 Hz lies above 20 kHz, so the plot's own edge is the
        // limit.
        card.setUnitRate(44100);
        const QPoint from = card.pointOf(card.bands()[2]);
        // The pointer leaves the plot far to the upper left, and the band stops at 20 Hz and +18
        // dB.
        card.drag(from, {-2000, -2000});
        QCOMPARE(card.bands()[2].frequency, 20.0);
        QCOMPARE(card.bands()[2].gain, 18.0);
        card.drag(card.pointOf(card.bands()[2]), {3000, 3000});
        QCOMPARE(card.bands()[2].frequency, 20000.0); // the 20 kHz edge comes first at 44.1 kHz
        QCOMPARE(card.bands()[2].gain, -18.0);
        // At 32 kHz, 0.49 × 32000 = 15680 Hz lies below 20 kHz and becomes the right limit.
        card.setUnitRate(32000);
        card.drag(card.pointOf(card.bands()[1]), {3000, 0});
        QCOMPARE(card.bands()[1].frequency, 15680.0);
    }

    void disabledPointsAndPlainPresses() {
        Card card(Situation::PluginMaster);
        int gestures = 0;
        // Every parameter event from the unit counts as a gesture; plain presses must produce
        // none.
        card.fixture.unit->parameterTree()->addParameterObserver(
            [&](const platform::ParameterEvent&) { ++gestures; });
        // Pressing the default points selects them and writes nothing: no undo step, no gesture.
        const std::vector<EQBand> before = card.bands();
        for (int i : {0, 1, 3, 4, 5}) {
            // A zero-offset drag is a press and release on the point.
            card.drag(card.pointOf(before[i]), {0, 0});
            QCOMPARE(card.panel.current(), i);
        }
        QVERIFY(card.bands() == before);
        card.fixture.advance(std::chrono::seconds(1));
        QVERIFY(!card.model().canUndo());
        QCOMPARE(gestures, 0);

        EQBand off = before[2];
        off.enabled = false;
        card.setBand(2, off);
        // Pressing a disabled point selects it and leaves it off.
        card.drag(card.pointOf(off), {0, 0});
        QCOMPARE(card.bands()[2], off);
        QCOMPARE(card.panel.current(), 2);
        // Moving a disabled point even one pixel turns it back on.
        card.drag(card.pointOf(off), {1, 1});
        QVERIFY(card.bands()[2].enabled);
    }

    void aBandVanishingMidDragIsLeftAlone() {
        Card card;
        const QPoint from = card.pointOf(card.bands()[5]);
        // The press grabs band 6, which is removed before the pointer moves.
        QTest::mousePress(&card.plot(), Qt::LeftButton, {}, from);
        card.model().removeBand(5);
        const std::vector<EQBand> left = card.bands();
        QTest::mouseMove(&card.plot(), from + QPoint(-30, -30));
        QTest::mouseRelease(&card.plot(), Qt::LeftButton, {}, from + QPoint(-30, -30));
        card.settle();
        // Moving and releasing after the removal must leave the remaining bands unchanged.
        QVERIFY(card.bands() == left);
    }

    void doubleClicks() {
        Card card;
        // The plot's top left corner, so the new band is at 20 Hz and +18 dB; it is appended as
        // band 7 and becomes current.
        card.doubleClick({34, 18});
        QCOMPARE(int(card.bands().size()), 7);
        QCOMPARE(card.bands()[6].frequency, 20.0);
        QCOMPARE(card.bands()[6].gain, 18.0);
        QVERIFY(card.bands()[6].enabled && card.bands()[6].kind == FilterKind::bell);
        QCOMPARE(card.panel.current(), 6);
        // y 139 is the 0 dB line, so the new band's gain is exactly 0.
        card.doubleClick({xOf(400), 139});
        QCOMPARE(int(card.bands().size()), 8);
        QCOMPARE(card.bands()[7].gain, 0.0);

        card.panel.select(3);
        card.settle();
        // Left of the axis, below its bottom, on its right edge at x 1022 and on its bottom edge
        // at y 260. The test expects none of them to add a band or change the selection.
        const QPointF nothing[] = {
            {20, 100}, {500, 270}, {kPlotWidgetWidth - 18.0, 100}, {500, 260}};
        for (QPointF at : nothing) {
            card.doubleClick(at);
            QCOMPARE(int(card.bands().size()), 8);
            QCOMPARE(card.panel.selected(), 3);
        }
        // Over a point: the first click selects it, the double click adds nothing.
        const std::vector<EQBand> before = card.bands();
        // Band 2 sits at 250 Hz on the 0 dB line, so this double click lands on its point.
        card.doubleClick({xOf(250), 139});
        QVERIFY(card.bands() == before);
        QCOMPARE(card.panel.selected(), 1);

        card.panel.select(3);
        while (card.bands().size() < 16) card.model().addBand(15000, -12);
        card.settle();
        // With sixteen bands a double click on free space adds nothing and keeps the selection.
        card.doubleClick({xOf(400), 60});
        QCOMPARE(int(card.bands().size()), 16);
        QCOMPARE(card.panel.selected(), 3);
    }

    void filterChooser() {
        Card card;
        // Looks up the kind buttons by their code; the test uses 0 for bell and 3 for notch.
        auto kind = [&](int code) {
            return card.find<eq::FramedButton>(QStringLiteral("filterKind%1").arg(code));
        };
        EQBand dynamicBell = card.bands()[0];
        dynamicBell.dynamic = true;
        dynamicBell.gain = 4;
        card.setBand(0, dynamicBell);
        // The own kind switches the band off and on; nothing else changes.
        card.click("filterKind0");
        QVERIFY(!card.bands()[0].enabled);
        for (int c = 0; c < 4; ++c) QVERIFY(!kind(c)->isActive());
        QCOMPARE(card.find<eq::FramedButton>("filterPower")->text(),
                 QStringLiteral("Filter einschalten"));
        QVERIFY(!card.find<eq::FramedButton>("filterPower")->isActive());
        QCOMPARE(card.find<QLabel>("filterStatus")->text(),
                 QStringLiteral("Filter ausgeschaltet · Einstellungen bleiben gespeichert"));
        card.click("filterKind0");
        // Clicking the kind again restores the band exactly, including its dynamic flag and gain.
        QCOMPARE(card.bands()[0], dynamicBell);
        QVERIFY(kind(0)->isActive());
        QCOMPARE(card.find<QLabel>("filterStatus")->text(), QStringLiteral("Filter aktiv"));

        // A notch clears dynamic; the bell does not bring it back.
        card.click("filterKind3");
        QCOMPARE(card.bands()[0].kind, FilterKind::notch);
        QVERIFY(card.bands()[0].enabled && !card.bands()[0].dynamic);
        card.click("filterKind0");
        QVERIFY(!card.bands()[0].dynamic);

        // The rumble preset on a bell at 1 kHz, gain 4, q 2.
        EQBand bell(1000);
        bell.gain = 4;
        bell.q = 2;
        bell.dynamic = true;
        card.setBand(1, bell);
        card.click("bandTab2");
        // The rumble preset makes the band a two-section high-pass at 25 Hz and clears dynamic.
        // The bell's gain and q stay stored, as the expected copy shows.
        card.click("rumblePreset");
        EQBand expected = bell;
        expected.frequency = 25;
        expected.kind = FilterKind::highPass;
        expected.sections = 2;
        expected.dynamic = false;
        QCOMPARE(card.bands()[1], expected);
        QVERIFY(card.find<QWidget>("slope")->isVisible());
        QCOMPARE(card.find<SegmentedControl>("slope")->value(), QStringLiteral("2"));
        QVERIFY(!card.find<QWidget>("gain")->isEnabled());
        QVERIFY(!card.find<QWidget>("q")->isEnabled());
        QVERIFY(!card.find<QWidget>("dynamicControls")->isEnabled());
        card.image("EqualizerPanel-cut-selected");
        // The fourth slope segment sets four sections.
        QTest::mouseClick(card.find<SegmentedControl>("slope")->segmentButton(3), Qt::LeftButton);
        card.settle();
        QCOMPARE(card.bands()[1].sections, 4);

        // A notch stored with dynamic on: ticked and disabled; the bell keeps it and enables it.
        EQBand storedNotch(3000);
        storedNotch.kind = FilterKind::notch;
        storedNotch.dynamic = true;
        // A notch stored with dynamic on, written straight into the model rather than chosen in
        // the panel.
        card.setBand(2, storedNotch);
        card.click("bandTab3");
        QVERIFY(card.find<QCheckBox>("dynamicBand")->isChecked());
        QVERIFY(!card.find<QCheckBox>("dynamicBand")->isEnabled());
        QVERIFY(!card.find<QWidget>("gain")->isEnabled());
        QVERIFY(card.find<QWidget>("q")->isEnabled());
        QVERIFY(!card.find<QWidget>("slope")->isVisible());
        // Switching the notch to a bell keeps the stored dynamic flag, and the dynamic controls
        // come back.
        card.click("filterKind0");
        QVERIFY(card.bands()[2].dynamic);
        QVERIFY(card.find<QCheckBox>("dynamicBand")->isEnabled());
        QVERIFY(card.find<QWidget>("threshold")->isEnabled());
        // A bell with dynamic off: only threshold and maximum reduction are disabled.
        card.click("dynamicBand");
        QVERIFY(!card.bands()[2].dynamic);
        QVERIFY(card.find<QCheckBox>("dynamicBand")->isEnabled());
        QVERIFY(!card.find<QWidget>("threshold")->isEnabled());
        QVERIFY(!card.find<QWidget>("maxReduction")->isEnabled());
        QCOMPARE(card.find<QCheckBox>("dynamicBand")->text(),
                 QStringLiteral("Dynamische Absenkung für Band 3"));
    }

    void addAndRemovePoints() {
        Card card;
        QVERIFY(card.find<QWidget>("removePoint")->isEnabled());
        card.panel.select(0);
        // Removing band 1 moves the 250 Hz band to the front, and the selection stays at index 0.
        card.click("removePoint");
        QCOMPARE(int(card.bands().size()), 5);
        QCOMPARE(card.bands()[0].frequency, 250.0);
        QCOMPARE(card.panel.current(), 0);
        while (card.bands().size() < 8) card.model().addBand(4000, 0);
        card.panel.select(4);
        card.settle();
        // Removing band 5 of eight moves the selection to the band before it, index 3.
        card.click("removePoint");
        QCOMPARE(int(card.bands().size()), 7);
        QCOMPARE(card.panel.current(), 3);
        while (card.bands().size() < 15) card.model().addBand(4000, 0);
        card.settle();
        // The sixteenth band is a default band at 1 kHz and becomes selected. At the limit, adding
        // is disabled.
        card.click("addPoint");
        QCOMPARE(int(card.bands().size()), 16);
        QCOMPARE(card.bands()[15], EQBand(1000));
        QCOMPARE(card.find<QLabel>("selectedBand")->text(), QStringLiteral("Ausgewählt: Band 16"));
        QVERIFY(!card.find<QWidget>("addPoint")->isEnabled());
        // With a single band left, removing is disabled, so the EQ cannot become empty.
        card.model().setEditEQ({EQBand(1000)});
        card.settle();
        QVERIFY(!card.find<QWidget>("removePoint")->isEnabled());
    }

    void inspectorFieldsAndSlider() {
        Card card(Situation::PluginMaster);
        // The slider's right end: 0.49 x the rate below 40.8 kHz, else exactly 20 kHz.
        const std::pair<double, double> ends[] = {{32000, 15680}, {48000, 20000}, {96000, 20000}};
        for (auto [rate, expected] : ends) {
            card.setUnitRate(rate);
            auto* slider = card.find<QWidget>("frequencySlider")->findChild<QSlider*>();
            slider->setFocus();
            // Home first, so that End always moves the slider and writes a value, even when the
            // band already sits at the end.
            QTest::keyClick(slider, Qt::Key_Home);
            QTest::keyClick(slider, Qt::Key_End);
            card.settle();
            QCOMPARE(card.bands()[0].frequency, expected);
        }
        card.setUnitRate(32000);
        const std::pair<const char*, double> typed[] = {
            {"20000", 20000}, {"50000", 20000}, {"5", 20}, {"nan", 20}};
        for (auto [text, expected] : typed) {
            card.type("frequencyField", QString::fromUtf8(text));
            QCOMPARE(card.bands()[0].frequency, expected);
        }
        // Gains above +18 dB clamp to 18.
        card.type("gainField", "25");
        QCOMPARE(card.bands()[0].gain, 18.0);
        // German commas in the fields, under the test's German locale.
        card.type("qField", "2,5");
        QCOMPARE(card.bands()[0].q, 2.5);
        QCOMPARE(card.find<QLineEdit>("qField")->text(), QStringLiteral("2,50"));
        // The typographic minus sign is accepted as a sign.
        card.type("gainField", "−3,5");
        QCOMPARE(card.bands()[0].gain, -3.5);
        QCOMPARE(card.find<QLabel>("dynamicReadout")->text(),
                 QStringLiteral("Dynamische Absenkung: 0.0 dB"));
    }

    // A value typed into band 1's field without Return belongs to band 1: dragging band 3's point
    // (the plot takes no focus) commits it there first, as its own undo step, and band 3's field
    // then shows band 3, so the later loss of focus writes nothing into band 3.
    void aPendingEntryCommitsToItsOwnBand() {
        Card card;
        // The window must be active for focus, and so the pending entry, to behave as under a
        // user.
        QVERIFY(QTest::qWaitForWindowActive(&card.panel));
        const EQBand third = card.bands()[2];
        card.typeWithoutReturn("gainField", "5");
        auto* gainField = card.find<QLineEdit>("gainField");
        QVERIFY(gainField->hasFocus());
        // The typed text is not yet committed.
        QCOMPARE(card.bands()[0].gain, 0.0);

        // 45 px up from 0 dB is 76/242 × 36 below +18, about +6.69 dB.
        card.drag(card.pointOf(third), {0, -45});
        const double dragged = gainAtY(yOf(0) - 45);
        QCOMPARE(card.panel.current(), 2);
        QCOMPARE(card.bands()[0].gain, 5.0);
        QVERIFY(std::abs(card.bands()[2].gain - dragged) < 1e-9);
        // The field now shows band 3's dragged gain with one decimal in the current locale.
        QCOMPARE(gainField->text(), QLocale().toString(card.bands()[2].gain, 'f', 1));
        card.image("EqualizerPanel-entry-kept-by-its-band");
        // Moving focus away would normally commit the field; here it must write nothing.
        card.find<QLineEdit>("qField")->setFocus();
        card.settle();
        QVERIFY(std::abs(card.bands()[2].gain - dragged) < 1e-9);
        QCOMPARE(card.bands()[0].gain, 5.0);

        card.fixture.advance(std::chrono::seconds(1));
        // The first undo reverts the drag and the second reverts the entry committed before it, so
        // the two are separate steps.
        card.model().undo();
        card.settle();
        QCOMPARE(card.bands()[2], third);
        QCOMPARE(card.bands()[0].gain, 5.0);
        card.model().undo();
        card.settle();
        QCOMPARE(card.bands()[0].gain, 0.0);
        QVERIFY(!card.model().canUndo());
    }

    // A pending entry whose band goes away under it (another stem chosen, the band undone) is
    // dropped: neither the old nor the new band takes the typed value.
    void aPendingEntryWhoseBandGoesIsDropped() {
        {
            // With stems, choosing another stem replaces the EQ being edited.
            Card card(Situation::ApplicationStems);
            QVERIFY(QTest::qWaitForWindowActive(&card.panel));
            card.typeWithoutReturn("gainField", "7");
            // Copies the master EQ, to prove below that the dropped entry did not reach it either.
            const auto master = card.model().session().eq;
            card.model().setSelectedStemID(card.model().session().stems[0].id);
            card.settle();
            card.find<QLineEdit>("qField")->setFocus();
            card.settle();
            QCOMPARE(card.bands()[0].gain, 0.0);
            QCOMPARE(card.model().session().eq, master);
            // The field shows the new EQ's first band, 0 dB in German format.
            QCOMPARE(card.find<QLineEdit>("gainField")->text(), QStringLiteral("0,0"));
        }
        {
            Card card;
            QVERIFY(QTest::qWaitForWindowActive(&card.panel));
            // Fixture time passes before and after the add, as the other undo tests do before
            // undoing.
            card.fixture.advance(std::chrono::seconds(1));
            card.click("addPoint");
            card.fixture.advance(std::chrono::seconds(1));
            const auto before = card.bands();
            card.typeWithoutReturn("gainField", "7");
            card.model().undo(); // the added band, which the entry was typed for, goes
            card.settle();
            card.find<QLineEdit>("qField")->setFocus();
            card.settle();
            // The add is undone, and no band received the typed gain.
            QCOMPARE(int(card.bands().size()), int(before.size()) - 1);
            for (const EQBand& band : card.bands()) QCOMPARE(band.gain, 0.0);
        }
    }

    void restartsWhenTheStemChanges() {
        Card card(Situation::ApplicationStems);
        // Gives bands 1 and 5 distinct gains.
        for (auto [index, gain] : {std::pair{0, 9.0}, std::pair{4, -7.5}}) {
            EQBand band = card.bands()[index];
            band.gain = gain;
            card.setBand(index, band);
        }
        card.panel.select(4);
        // Unchecks the single-curves box, which turns off showing all curves.
        card.click("singleCurves");
        QVERIFY(!card.panel.showAllCurves());
        card.image("EqualizerPanel-single-curves-off");
        card.model().setSelectedStemID(card.model().session().stems[0].id);
        card.settle();
        // A new stem restarts the panel: the selection goes back to band 1 and all curves show
        // again.
        QCOMPARE(card.panel.selected(), 0);
        QVERIFY(card.panel.showAllCurves());
        QVERIFY(card.find<QCheckBox>("singleCurves")->isChecked());
    }

    void tooltips() {
        Card card;
        using namespace tooltip::eq;
        // Expected tooltips built from the shared tooltip texts. The tab's text puts the band
        // number between a head and a tail.
        const std::pair<const char*, QString> table[] = {
            {"bandTab2", QString::fromUtf8(kTabHead) + u'2' + QString::fromUtf8(kTabTail)},
            {"resetEQ", QString::fromUtf8(kResetEQ)},
            {"filterPower", QString::fromUtf8(kFilterPower)},
            {"bandActive", QString::fromUtf8(kBandActive)},
            {"frequencyField", QString::fromUtf8(kFrequency)},
            {"filterKind3", QString::fromUtf8(kKindHelp[3]) + QString::fromUtf8(kKindHelpTail)},
        };
        // Each named widget must exist and carry exactly its text.
        for (const auto& [name, text] : table) {
            auto* widget = card.find<QWidget>(QString::fromUtf8(name));
            QVERIFY2(widget, name);
            QCOMPARE(widget->toolTip(), text);
        }
        // Every enabled control carries a tooltip.
        for (auto* control : card.panel.findChildren<QAbstractButton*>())
            if (control->isEnabled() && control->isVisible() && !control->objectName().isEmpty())
                QVERIFY2(!control->toolTip().isEmpty(), qPrintable(control->objectName()));
        // The plot's own help: a point, else the surface.
        auto help = [&](QPoint at) {
            // A tooltip help event at the local point and its global position; QToolTip::text()
            // then gives the tip the plot showed.
            QHelpEvent event(QEvent::ToolTip, at, card.plot().mapToGlobal(at));
            QCoreApplication::sendEvent(&card.plot(), &event);
            return QToolTip::text();
        };
        // On band 2's point the tip names that band.
        QCOMPARE(help(card.pointOf(card.bands()[1])),
                 QString::fromUtf8(kPointHead) + u'2' + QString::fromUtf8(kPointTail));
        // (500, 60) is free plot surface, away from every default point.
        QCOMPARE(help({500, 60}), QString::fromUtf8(kPlotSurface));
    }

private:
    // A signal through the unit's render block on both channels, as a host plays it.
    static void render(Card& card, std::uint32_t frames,
                       const std::function<float(std::uint64_t)>& signal) {
        // The render block is called as a host would call it, pulling input through the block
        // below.
        const platform::RenderBlock block = card.fixture.unit->internalRenderBlock();
        // Output buffers for one block of 512 frames per channel.
        std::vector<float> left(512), right(512);
        std::uint64_t frame = 0;
        // Fills every channel the unit asks for with the same sample, frame by frame. The frame
        // counter lives outside the loop, so the signal runs on unbroken across blocks.
        const platform::PullInputBlock pull =
            [&](platform::RenderActionFlags*, const platform::AudioTimeStamp&, std::uint32_t count,
                std::int64_t, platform::AudioBufferList& input) {
                for (std::uint32_t i = 0; i < count; ++i, ++frame)
                    for (std::uint32_t c = 0; c < input.bufferCount; ++c)
                        input.buffers[c].data[i] = signal(frame);
                return platform::AUStatus(0);
            };
        // Whole blocks of 512 frames. 48000 is not a multiple of 512, so 94 blocks, or 48128
        // frames, are rendered.
        for (std::uint32_t start = 0; start < frames; start += 512) {
            // One channel per buffer, 512 floats of 4 bytes each.
            platform::AudioBuffer buffers[2] = {{1, 512 * 4u, left.data()},
                                                {1, 512 * 4u, right.data()}};
            platform::AudioBufferList list{2, buffers};
            platform::RenderActionFlags flags = 0;
            // The sample time is the frame at which the block starts.
            const platform::AudioTimeStamp time{double(start)};
            block(&flags, time, 512, 0, list, nullptr, &pull);
        }
    }
};

// Registers the test class with the view test runner.
KM_REGISTER_VIEW_TEST(EqualizerPanelTests)
#include "EqualizerPanelTests.moc"
