// Space presses only the button the keyboard went to: a mouse click gives no button the keyboard
// focus, so Space never repeats the click, while Tab still reaches every kind of button the
// window makes, shows where it stands, and Space then presses it.
#include "CardTestSupport.h"
#include "MasterView.h"
#include "SegmentedControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

#include <functional>

using namespace kovix::view;
using test::Situation;
using test::WindowFixture;

namespace {

// Every check here sends keys, which only an active window receives: each test first verifies
// `active`, so a window system that never activates the window fails with that one message
// instead of every Tab check failing after it.
struct ShownWindow {
    static constexpr const char* kNeverActive =
        "the window never became active, so no key reaches it";
    MasterView view;
    bool active = false;
    explicit ShownWindow(kovix::workflow::MasterModel& model) : view(model) {
        view.resize(1040, 880);
        view.show();
        active = QTest::qWaitForWindowActive(&view);
        QCoreApplication::processEvents();
    }

    // The button as a user finds it: scrolled into the column's view.
    QAbstractButton* reveal(QAbstractButton* button) {
        if (!button) return nullptr;
        view.findChild<QScrollArea*>(QStringLiteral("cardScroll"))->ensureWidgetVisible(button);
        QCoreApplication::processEvents();
        return button;
    }

    // A key as the window system delivers it: to the focused widget, else to the window.
    void press(Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &view, key);
        QCoreApplication::processEvents();
    }

    // Tabs through the window until the button holds the focus; false when it never does.
    bool tabTo(const QAbstractButton* button) {
        for (int step = 0; step < 600 && QApplication::focusWidget() != button; ++step)
            press(Qt::Key_Tab);
        return QApplication::focusWidget() == button;
    }
};

// Where a kind of button lives: the situation that shows it and how to find it in the window.
using Finder = std::function<QAbstractButton*(MasterView&)>;

Finder named(const char* name) {
    return [name](MasterView& view) {
        for (auto* button : view.findChildren<QAbstractButton*>(QString::fromLatin1(name)))
            if (button->isVisible()) return button;
        return static_cast<QAbstractButton*>(nullptr);
    };
}

Finder segment(const char* picker, int index) {
    return [picker, index](MasterView& view) -> QAbstractButton* {
        auto* control = view.findChild<SegmentedControl*>(QString::fromLatin1(picker));
        return control ? control->segmentButton(index) : nullptr;
    };
}

} // namespace

Q_DECLARE_METATYPE(Finder)

class KeyboardFocusTests final : public QObject {
    Q_OBJECT

private slots:
    void spacePressesOnlyWhatTabReached_data() {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<Finder>("find");
        const auto row = [](const char* kind, Situation situation, Finder find) {
            QTest::newRow(kind) << situation << find;
        };
        row("titled button", Situation::ApplicationStereo, named("exportPresetButton"));
        row("transport button", Situation::ApplicationStereo, named("stopButton"));
        // A picker is one Tab stop (the arrow keys move inside it): its first segment here.
        row("segment", Situation::ApplicationStereo, segment("bitDepth", 0));
        row("checkbox", Situation::ApplicationStereo, named("dither"));
        row("equalizer checkbox", Situation::ApplicationStereo, named("singleCurves"));
        row("filter button", Situation::ApplicationStereo, named("addPoint"));
        row("band tab", Situation::ApplicationStereo, named("bandTab2"));
        row("stem select", Situation::ApplicationStems, named("selectStem"));
        row("stem toggle", Situation::ApplicationStems, named("muteToggle"));
        row("plug-in role segment", Situation::PluginMaster, segment("rolePicker", 0));
        row("plug-in titled button", Situation::PluginMaster, named("analysisButton"));
    }
    void spacePressesOnlyWhatTabReached() {
        QFETCH(Situation, situation);
        QFETCH(Finder, find);
        WindowFixture fixture(situation);
        ShownWindow shown(*fixture.model);
        QVERIFY2(shown.active, ShownWindow::kNeverActive);
        QAbstractButton* button = shown.reveal(find(shown.view));
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        QSignalSpy presses(button, &QAbstractButton::clicked);

        if (qobject_cast<QCheckBox*>(button))
            test::clickBox(button);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(presses.size(), 1);
        shown.press(Qt::Key_Space);
        QCOMPARE(presses.size(), 1);
        QVERIFY(button->isVisible());

        QVERIFY(shown.tabTo(button));
        shown.reveal(button);
        // The focus shows: the button looks other than it does without it.
        const QImage focused =
            test::screenshot(*button, QStringLiteral("focus-tab-") + QTest::currentDataTag());
        button->clearFocus();
        QVERIFY(button->grab().toImage() != focused);
        QVERIFY(shown.tabTo(button));
        shown.press(Qt::Key_Space);
        QCOMPARE(presses.size(), 2);
    }

    // Neither the window's first button nor one that Tab reached before is pressed by Space
    // after the window opens or after a click on another button: the focus is on no button then.
    void spaceAfterOpeningOrAClickPressesNothing() {
        WindowFixture fixture(Situation::ApplicationStems);
        ShownWindow shown(*fixture.model);
        QVERIFY2(shown.active, ShownWindow::kNeverActive);
        int presses = 0;
        for (auto* button : shown.view.findChildren<QAbstractButton*>())
            connect(button, &QAbstractButton::clicked, this, [&presses] { ++presses; });
        shown.press(Qt::Key_Space);
        QCOMPARE(presses, 0);

        shown.press(Qt::Key_Tab);
        auto* reached = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QVERIFY(reached);
        QAbstractButton* stop = named("stopButton")(shown.view);
        QVERIFY(stop && stop != reached);
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(presses, 1);
        shown.press(Qt::Key_Space);
        QCOMPARE(presses, 1);
        QCOMPARE(fixture.model->session().mode, kovix::models::Mode::stems);
    }

    // A click on a button still ends the typing in a number field before the button acts,
    // although the button takes no focus: the click hands the focus to the card column or, from
    // the bars above it, to the window.
    void clickOnAButtonCommitsTheFieldFirst_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("in the column") << QStringLiteral("resetSoundButton");
        QTest::newRow("in the transport bar") << QStringLiteral("stopButton");
    }
    void clickOnAButtonCommitsTheFieldFirst() {
        QFETCH(QString, button);
        WindowFixture fixture(Situation::ApplicationStereo);
        ShownWindow shown(*fixture.model);
        QVERIFY2(shown.active, ShownWindow::kNeverActive);
        auto* field = shown.view.findChild<QLineEdit*>(QStringLiteral("Eingang field"));
        QVERIFY(field);
        shown.view.findChild<QScrollArea*>(QStringLiteral("cardScroll"))
            ->ensureWidgetVisible(field);
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QStringLiteral("4"));
        QVERIFY(field->hasFocus());
        QAbstractButton* clicked = shown.reveal(shown.view.findChild<QAbstractButton*>(button));
        QVERIFY(clicked && clicked->isVisible());
        float inputWhenPressed = 0;
        connect(clicked, &QAbstractButton::pressed, this,
                [&] { inputWhenPressed = fixture.model->editSettings().input; });

        QTest::mouseClick(clicked, Qt::LeftButton);
        QCOMPARE(inputWhenPressed, 4.0f);
        QVERIFY(!field->hasFocus());
        const float afterClick = fixture.model->editSettings().input;
        shown.press(Qt::Key_Tab);
        QCOMPARE(fixture.model->editSettings().input, afterClick);
    }

    // The two repeats users met: Space after "Exportieren" opened the save panel again, and
    // Space after "Punkt hinzufügen" added more points.
    void spaceRepeatsNeitherExportNorNewPoint() {
        test::FileWindowFixture fixture;
        ShownWindow shown(*fixture.model);
        QVERIFY2(shown.active, ShownWindow::kNeverActive);
        QAbstractButton* exportPreset = shown.reveal(named("exportPresetButton")(shown.view));
        QVERIFY(exportPreset);
        QTest::mouseClick(exportPreset, Qt::LeftButton);
        QCOMPARE(fixture.panels->requests.size(), std::size_t(1)); // cancelled by the script
        shown.press(Qt::Key_Space);
        QCOMPARE(fixture.panels->requests.size(), std::size_t(1));

        QAbstractButton* addPoint = shown.reveal(named("addPoint")(shown.view));
        QVERIFY(addPoint);
        const std::size_t bands = fixture.model->editEQ().size();
        QTest::mouseClick(addPoint, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(fixture.model->editEQ().size(), bands + 1);
        shown.press(Qt::Key_Space);
        shown.press(Qt::Key_Space);
        QCOMPARE(fixture.model->editEQ().size(), bands + 1);
        QCOMPARE(fixture.panels->requests.size(), std::size_t(1));

        // Tab to "Exportieren" shows its focus: the screenshot of the window in that state.
        QVERIFY(shown.tabTo(exportPreset));
        shown.reveal(exportPreset);
        test::screenshot(*exportPreset->parentWidget(), QStringLiteral("focus-tab-export"));
        shown.press(Qt::Key_Space);
        QCOMPARE(fixture.panels->requests.size(), std::size_t(2));
    }
};

KM_REGISTER_VIEW_TEST(KeyboardFocusTests)
#include "KeyboardFocusTests.moc"
