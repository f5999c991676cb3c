// What the user touches and sees in the whole window, in the four situations: the mouse wheel
// scrolls the card column and edits nothing, disabled controls look disabled inside the window,
// unchecked checkboxes stand out from the card, no button title is cut, and no text names another
// platform.
#include "ActionButton.h"
#include "FileServices.h"
#include "Look.h"
#include "MasterView.h"
#include "SegmentedControl.h"
#include "SessionJson.h"
#include "ViewTestSupport.h"
#include "Window/CardColumn.h"
#include "WindowFixture.h"

#include <QtTest/qtestspontaneevent.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionButton>
#include <QTemporaryDir>

#include <cmath>

using namespace kovix::view;
using test::Situation;
using test::WindowFixture;
using namespace std::chrono_literals;

namespace {

const Situation kSituations[] = {Situation::ApplicationStereo, Situation::ApplicationStems,
                                 Situation::PluginMaster, Situation::PluginStem};

void addSituationRows() {
    QTest::addColumn<Situation>("situation");
    for (const Situation situation : kSituations)
        QTest::newRow(test::situationName(situation)) << situation;
}

struct ShownView {
    MasterView view;
    explicit ShownView(kovix::workflow::MasterModel& model) : view(model) {
        view.resize(1040, 880);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
    }
    QScrollArea& scroll() const {
        return *view.findChild<QScrollArea*>(QStringLiteral("cardScroll"));
    }
};

// The column's value controls as a user meets them: sliders, number fields, the segments of the
// pickers and combo boxes, shown and enabled.
QList<QWidget*> valueControls(QWidget& column) {
    QList<QWidget*> controls;
    for (QWidget* widget : column.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled()) continue;
        const bool segment = qobject_cast<QPushButton*>(widget) &&
                             qobject_cast<SegmentedControl*>(widget->parentWidget());
        if (qobject_cast<QSlider*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QComboBox*>(widget) || segment)
            controls << widget;
    }
    return controls;
}

// One notch of a real mouse wheel over the widget's centre, delivered as the window system
// delivers it (spontaneous, so QApplication offers it to the parents the widget ignores it for).
void wheelNotch(QWidget& widget, int angle) {
    const QPointF centre = QRectF(widget.rect()).center();
    QWheelEvent event(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(&widget, &event);
    QCoreApplication::processEvents();
}

// WCAG relative luminance and contrast ratio of two opaque colours.
double luminance(QColor colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}
double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(QColor top, QColor under) {
    const double alpha = top.alphaF();
    return QColor::fromRgbF(top.redF() * alpha + under.redF() * (1 - alpha),
                            top.greenF() * alpha + under.greenF() * (1 - alpha),
                            top.blueF() * alpha + under.blueF() * (1 - alpha));
}

// The brightest channel value anywhere in the widget's painting: full-coverage text pixels.
int brightest(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            most = std::max({most, pixel.red(), pixel.green(), pixel.blue()});
        }
    return most;
}

// Whether any pixel is close to the accent colour.
bool showsAccent(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - accent().red()) < 30 &&
                std::abs(pixel.green() - accent().green()) < 30 &&
                std::abs(pixel.blue() - accent().blue()) < 30)
                return true;
        }
    return false;
}

} // namespace

class WindowSurfaceTests final : public QObject {
    Q_OBJECT

private slots:
    // A wheel notch over any value control scrolls the column and changes no value.
    void wheelScrollsTheColumnAndEditsNothing_data() { addSituationRows(); }
    void wheelScrollsTheColumnAndEditsNothing() {
        QFETCH(Situation, situation);
        WindowFixture fixture(situation);
        ShownView shown(*fixture.model);
        QScrollBar& bar = *shown.scroll().verticalScrollBar();
        QVERIFY(bar.maximum() > 0);
        const QList<QWidget*> controls = valueControls(shown.view.column());
        QVERIFY(controls.size() > 15);
        for (QWidget* control : controls) {
            shown.scroll().ensureWidgetVisible(control);
            QCoreApplication::processEvents();
            const std::string before = kovix::models::encodeSession(fixture.model->session());
            const QString preset = fixture.model->selectedPreset();
            const int position = bar.value();
            // Down unless the column is at its end already.
            wheelNotch(*control, position < bar.maximum() ? -120 : 120);
            const QString name = control->objectName() + " / " + control->accessibleName() + " (" +
                                 control->metaObject()->className() + ")";
            QVERIFY2(bar.value() != position, qPrintable("the column did not scroll: " + name));
            QVERIFY2(kovix::models::encodeSession(fixture.model->session()) == before,
                     qPrintable("the wheel changed a value: " + name));
            QCOMPARE(fixture.model->selectedPreset(), preset);
        }
    }

    // While a job runs, a label, a slider and a checkbox of the column are painted in the look's
    // disabled colours (tertiary text, no accent fill), as they are in a panel alone.
    void busyWindowLooksDisabled() {
        auto loop = std::make_shared<kovix::workflow::ManualMainLoop>();
        kovix::workflow::FileServices files;
        files.deliver = [](std::function<void()>) {}; // the job never ends during the test
        kovix::workflow::MasterModel model(loop, nullptr, files);
        ShownView shown(model);
        QTemporaryDir folder;
        model.openProjectURL(folder.filePath(QStringLiteral("Fehlt.koviproject")).toStdString());
        QVERIFY(model.busy());
        QCoreApplication::processEvents();

        QWidget& column = shown.view.column();
        const int disabledText = over(tertiaryText(), panel()).red();
        auto* heading = column.findChild<QLabel*>(QStringLiteral("eqCount"));
        auto* curves = column.findChild<QCheckBox*>(QStringLiteral("singleCurves"));
        auto* slider = column.findChild<QWidget*>(QStringLiteral("Ziel-RMS slider"));
        QVERIFY(heading && curves && slider);
        for (QWidget* widget : {static_cast<QWidget*>(heading), static_cast<QWidget*>(curves)}) {
            QVERIFY(!widget->isEnabled());
            QVERIFY2(brightest(*widget) <= disabledText + 3, qPrintable(widget->objectName()));
        }
        QVERIFY(!slider->isEnabled());
        QVERIFY(!showsAccent(*slider));
        test::screenshot(shown.view, QStringLiteral("window-busy-disabled"));

        // The same slider enabled does show its accent fill: the probe sees the difference.
        kovix::workflow::MasterModel idle(loop, nullptr);
        ShownView idleView(idle);
        QVERIFY(showsAccent(
            *idleView.view.column().findChild<QWidget*>(QStringLiteral("Ziel-RMS slider"))));
    }

    // The edge of an unchecked box stands out from the card at 3:1 or more.
    void uncheckedCheckboxesAreVisible() {
        WindowFixture fixture(Situation::ApplicationStereo);
        ShownView shown(*fixture.model);
        int measured = 0;
        for (QCheckBox* box : shown.view.column().findChildren<QCheckBox*>()) {
            if (!box->isVisible() || box->isChecked()) continue;
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator =
                box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const QImage image = box->grab().toImage();
            // The strongest pixel along the box's left edge column, at its middle rows.
            double best = 0;
            for (int x = indicator.left(); x <= indicator.left() + 1; ++x)
                for (int y = indicator.top() + 3; y <= indicator.bottom() - 3; ++y)
                    best = std::max(best, contrast(image.pixelColor(x, y), panel()));
            QVERIFY2(best >= 3.0, qPrintable(box->text() + ": " + QString::number(best)));
            ++measured;
        }
        QVERIFY(measured >= 2);
        test::screenshot(*shown.view.column()
                              .findChild<QWidget*>(QStringLiteral("matchLoudness"))
                              ->parentWidget(),
                         QStringLiteral("checkbox-unchecked"));
    }

    // Every titled button shows its whole title, every slider has a name, and no text or tooltip
    // names another platform.
    void titlesWholeAndLinuxWording_data() { addSituationRows(); }
    void titlesWholeAndLinuxWording() {
        QFETCH(Situation, situation);
        WindowFixture fixture(situation);
        ShownView shown(*fixture.model);
        int buttons = 0;
        for (const ActionButton* button : shown.view.findChildren<ActionButton*>()) {
            if (!button->isVisible()) continue;
            QCOMPARE(button->text(), button->accessibleName());
            const int room = button->contentsRect().width() - button->iconSize().width();
            QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(button->text()) <= room,
                     qPrintable(button->text()));
            ++buttons;
        }
        QVERIFY(buttons > 10);
        // Every slider carries its row's label, so screen readers and the trace tell them apart.
        for (const QSlider* slider : shown.view.findChildren<QSlider*>())
            if (slider->isVisible())
                QVERIFY2(!slider->accessibleName().isEmpty(),
                         qPrintable(slider->parentWidget()->objectName()));
        QCOMPARE(shown.view.findChild<QWidget*>(QStringLiteral("Ziel-RMS slider"))
                     ->findChild<QSlider*>()
                     ->accessibleName(),
                 QStringLiteral("Ziel-RMS"));

        QStringList texts{fixture.model->status(), fixture.model->analysisMessage()};
        for (const QWidget* widget : shown.view.findChildren<QWidget*>()) {
            texts << widget->toolTip();
            if (!widget->isVisible()) continue;
            const QVariant text = widget->property("text");
            if (text.typeId() == QMetaType::QString) texts << text.toString();
        }
        for (const QString& text : texts)
            for (const char* word : {"Logic", "MAC", "Mac ", "Mac.", "Audio Unit", "AUDIO UNIT"})
                QVERIFY2(!text.contains(QLatin1String(word)), qPrintable(text));
    }
};

KM_REGISTER_VIEW_TEST(WindowSurfaceTests)
#include "WindowSurfaceTests.moc"
