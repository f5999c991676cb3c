// SmoothSlider driven with real key and mouse events: snapping, clamping, the 1e-5 rules, no
// write-back for programmatic moves, and the 32-bit binding. Keys move the knob by exact
// hundredths (arrows) and tenths (page keys) of the range, so raw positions are known.
#include "SliderHandle.h"
#include "SmoothSlider.h"
#include "ViewTestSupport.h"

#include <QSlider>
#include <QVBoxLayout>

#include <vector>

using kovix::view::SmoothSlider;
namespace test = kovix::view::test;

namespace {

// A bound double that records every write.
struct Bound {
    explicit Bound(double initial) : value(initial) {}

    double value;
    std::vector<double> writes;

    SmoothSlider::Binding binding() {
        return {[this] { return value; },
                [this](double v) {
                    value = v;
                    writes.push_back(v);
                }};
    }
};

QSlider* native(SmoothSlider& slider) {
    return slider.findChild<QSlider*>(QStringLiteral("nativeSlider"));
}

void press(SmoothSlider& slider, Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(native(slider), key);
}

} // namespace

class SmoothSliderTests : public QObject {
    Q_OBJECT

private slots:
    // Step 1, bounds 0...10, bound value 3: snapping to whole steps from the raw key position.
    void snapsToTheStepHalvesAwayFromZero_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<double>("knob");
        QTest::addColumn<std::vector<double>>("writes");
        QTest::newRow("3.4 snaps back to 3")
            << int(Qt::Key_Right) << 4 << 3.4 << std::vector<double>{};
        QTest::newRow("3.5 writes 4") << int(Qt::Key_Right) << 5 << 4.0 << std::vector<double>{4};
        QTest::newRow("3.6 after 4") << int(Qt::Key_Right) << 6 << 4.1 << std::vector<double>{4};
        QTest::newRow("2.5 snaps to 3") << int(Qt::Key_Left) << 5 << 2.5 << std::vector<double>{};
        QTest::newRow("2.4 writes 2") << int(Qt::Key_Left) << 6 << 2.0 << std::vector<double>{2};
        QTest::newRow("page 4 then 5")
            << int(Qt::Key_PageUp) << 2 << 5.0 << std::vector<double>{4, 5};
    }
    void snapsToTheStepHalvesAwayFromZero() {
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(double, knob);
        QFETCH(std::vector<double>, writes);
        Bound bound{3};
        SmoothSlider slider(bound.binding(), 0, 10, 1, QString());
        press(slider, Qt::Key(key), presses);
        QCOMPARE(bound.writes, writes);
        QCOMPARE(slider.knobValue(), knob);
    }

    // Without a step every key position is written as it is, within the bounds.
    void writesEveryPositionWhenContinuous() {
        Bound bound{3};
        SmoothSlider slider(bound.binding(), 0, 10, 0, QString());
        press(slider, Qt::Key_Right);
        press(slider, Qt::Key_End);
        press(slider, Qt::Key_Home);
        press(slider, Qt::Key_Home); // already there: no movement, nothing written
        QCOMPARE(bound.writes, (std::vector<double>{3.1, 10, 0}));
    }

    // Multiples of the step count from zero, not from the lower bound, and clamping follows:
    // with step 0.3 in 0.1...1.1 the top snaps to 1.2 and writes the bound 1.1, and 1.0 snaps
    // to 0.9 (from the lower bound they would give 1.0 both times).
    void snapsFromZeroThenClamps() {
        Bound bound{0.1};
        SmoothSlider slider(bound.binding(), 0.1, 1.1, 0.3, QString());
        press(slider, Qt::Key_End);
        press(slider, Qt::Key_PageDown);
        QCOMPARE(bound.writes.size(), size_t(2));
        QCOMPARE(bound.writes[0], 1.1);
        QVERIFY(qAbs(bound.writes[1] - 0.9) < 1e-12);
    }

    // A write happens only when the new value differs from the bound value by more than 1e-5;
    // here the model moves on its own between the key presses.
    void writesOnlyMoreThan1e5Away() {
        Bound bound{3};
        SmoothSlider slider(bound.binding(), 0, 10, 0, QString());
        bound.value = 3.100004;
        press(slider, Qt::Key_Right); // 3.1
        QVERIFY(bound.writes.empty());
        bound.value = 3.19998;
        press(slider, Qt::Key_Right); // 3.2
        QCOMPARE(bound.writes, std::vector<double>{3.2});
    }

    // The knob follows the bound value only when it is more than 1e-5 away, and moving it by
    // program never writes back.
    void followsTheBoundValueWithoutWritingBack() {
        Bound bound{3};
        SmoothSlider slider(bound.binding(), 0, 10, 0, QString());
        QCOMPARE(slider.knobValue(), 3.0);
        bound.value = 3.000005;
        slider.refresh();
        QCOMPARE(slider.knobValue(), 3.0);
        bound.value = 3.00002;
        slider.refresh();
        QCOMPARE(slider.knobValue(), 3.00002);
        bound.value = 7.5;
        slider.refresh();
        QCOMPARE(slider.knobValue(), 7.5);
        QCOMPARE(native(slider)->value(), native(slider)->maximum() * 3 / 4);
        QVERIFY(bound.writes.empty());
    }

    // New bounds come first; the knob then sits at the bound value (held inside the bounds),
    // and nothing is written although the native position changes.
    void changesBoundsWithoutWritingBack() {
        Bound bound{8};
        SmoothSlider slider(bound.binding(), 0, 10, 0, QString());
        slider.setBounds(0, 5);
        QCOMPARE(slider.knobValue(), 5.0);
        QCOMPARE(native(slider)->value(), native(slider)->maximum());
        slider.setBounds(-20, 20);
        QCOMPARE(slider.knobValue(), 8.0);
        QCOMPARE(native(slider)->value(), native(slider)->maximum() * 7 / 10);
        QVERIFY(bound.writes.empty());
        // Keys now work on the new scale: one hundredth of 40 is 0.4.
        press(slider, Qt::Key_Right);
        QCOMPARE(bound.writes, std::vector<double>{8.4});
    }

    // The 32-bit form: writes narrow to float; a bound 0.1f reads back as 0.10000000149, less
    // than 1e-5 from a knob at 0.1, so the knob stays exactly where the user put it.
    void bindsA32BitValue() {
        float value = 0;
        std::vector<float> writes;
        SmoothSlider slider(SmoothSlider::FloatBinding{[&] { return value; },
                                                       [&](float v) {
                                                           value = v;
                                                           writes.push_back(v);
                                                       }},
                            0.0f, 1.0f, QString());
        press(slider, Qt::Key_Right, 10);
        QCOMPARE(writes.size(), size_t(10));
        QCOMPARE(value, 0.1f);
        QCOMPARE(slider.knobValue(), 0.1);
        slider.refresh();
        QCOMPARE(slider.knobValue(), 0.1);
        // A change beyond the tolerance moves the knob to the widened value.
        value = 0.25f;
        slider.refresh();
        QCOMPARE(slider.knobValue(), double(0.25f));
        QCOMPARE(writes.size(), size_t(10));
    }

    // A real drag: writes arrive while the pointer moves (continuous), rise with it, stay inside
    // the bounds, and end exactly at the upper bound past the end of the groove.
    void dragWritesContinuously() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        Bound smooth{2};
        Bound stepped{2};
        auto* continuous = new SmoothSlider(smooth.binding(), 0, 10, 0, QString(), &window);
        auto* whole = new SmoothSlider(stepped.binding(), 0, 10, 1, QString(), &window);
        layout->addWidget(continuous);
        layout->addWidget(whole);
        window.resize(320, window.sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        for (auto [slider, bound] : {std::pair{continuous, &smooth}, std::pair{whole, &stepped}}) {
            QSlider* target = native(*slider);
            const QPoint start = test::handleRect(target).center();
            QTest::mousePress(target, Qt::LeftButton, {}, start);
            for (int dx = 10; dx <= 400; dx += 10) QTest::mouseMove(target, start + QPoint(dx, 0));
            QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(400, 0));

            QVERIFY(bound->writes.size() >= 3);
            for (size_t i = 1; i < bound->writes.size(); ++i)
                QVERIFY(bound->writes[i] > bound->writes[i - 1]);
            QCOMPARE(bound->writes.back(), 10.0);
            QCOMPARE(slider->knobValue(), 10.0);
        }
        for (double written : stepped.writes) QCOMPARE(written, std::round(written));
        QCOMPARE(stepped.writes.size(), size_t(8)); // 3, 4, ... 10: one write per whole step
        test::screenshot(window, QStringLiteral("SmoothSlider-dragged"));
    }

    void followsItsParentsEnabledStateAndShowsItsHelp() {
        QWidget parent;
        Bound bound{5};
        auto* slider = new SmoothSlider(bound.binding(), 0, 10, 0,
                                        QStringLiteral("Höhen anheben oder absenken."), &parent);
        auto* silent = new SmoothSlider(bound.binding(), 0, 10, 0, QString(), &parent);
        new QVBoxLayout(&parent);
        parent.layout()->addWidget(slider);
        parent.layout()->addWidget(silent);
        parent.resize(280, parent.sizeHint().height());
        parent.show();
        QCOMPARE(native(*slider)->toolTip(), QStringLiteral("Höhen anheben oder absenken."));
        QVERIFY(native(*silent)->toolTip().isEmpty());
        test::screenshot(parent, QStringLiteral("SmoothSlider-enabled"));

        parent.setEnabled(false);
        QVERIFY(!native(*slider)->isEnabled());
        press(*slider, Qt::Key_Right);
        QVERIFY(bound.writes.empty());
        test::screenshot(parent, QStringLiteral("SmoothSlider-disabled"));
        parent.setEnabled(true);
        press(*slider, Qt::Key_Right);
        QCOMPARE(bound.writes, std::vector<double>{5.1});
    }
};

KM_REGISTER_VIEW_TEST(SmoothSliderTests)
#include "SmoothSliderTests.moc"
