// The transport bar and the plug-in's role bar over real workflow models in the four situations
// of the window: which rows exist, the history buttons and their shortcuts, the role picker and
// the mono checkbox, with screenshots of each situation.
#include "ActionButton.h"
#include "ButtonHelp.h"
#include "NumberField.h"
#include "PlaybackClock.h"
#include "SegmentedControl.h"
#include "TransportBar.h"
#include "ViewTestSupport.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kovix::view;
using test::Situation;
using test::WindowFixture;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Situation)

namespace {

// The texts as the window shows them.
const QString kUndoHelp = QStringLiteral(
    "Nimmt deine letzte Bearbeitung zurück. Eine zusammenhängende Reglerbewegung zählt als ein "
    "Schritt. Die Wiedergabe läuft weiter.");
const QString kRedoHelp = QStringLiteral(
    "Stellt die zuletzt zurückgenommene Bearbeitung wieder her. Eine neue Bearbeitung beginnt "
    "einen neuen Verlauf.");
const QString kMonoHelp = QStringLiteral(
    "Legt links und rechts nur zum Anhören zusammen. So merkst du, ob Töne verschwinden. Dein "
    "Stereo-Export bleibt unverändert.");
const QString kRoleHelp = QStringLiteral(
    "Stem: auf eine Instrumentenspur oder einen Gruppen-Bus legen; EQ und Kompressor arbeiten "
    "ohne Master-Limiter. Master: auf den Stereo-Ausgang legen; zusätzlich werden Stereo-Breite "
    "und Spitzenbegrenzung verwendet. Die bisherigen Klangwerte bleiben beim Wechsel erhalten.");
const QString kStemCaption = QStringLiteral(
    "Stem / Einzelspur: Klang formen und laute Stellen zähmen. Kein Master-Limiter; Pegel über "
    "0 dBFS können an die nächste Logic-Stufe weitergegeben werden.");
const QString kMasterCaption = QStringLiteral(
    "Master / Gesamtsumme: den kompletten Mix bearbeiten. Limiter und Stereo-Breite sind aktiv; "
    "die Peak-Grenze stellst du in Bereich 05 ein.");

// A window holding the bar over a fixture's model, shown and active so shortcuts work.
struct BarWindow {
    QWidget window;
    TransportBar* bar;

    explicit BarWindow(WindowFixture& fixture) {
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 14, 0, 0);
        bar = new TransportBar(*fixture.model);
        column->addWidget(bar);
        window.resize(940, window.sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    template <class Widget>
    Widget* find(const char* name) const {
        return bar->findChild<Widget*>(QString::fromLatin1(name));
    }
    ActionButton* undo() const { return find<ActionButton>("undoButton"); }
    ActionButton* redo() const { return find<ActionButton>("redoButton"); }
};

} // namespace

class TransportBarTests final : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowTheSituation_data() {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("roleCaption"); // empty: no role bar
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("application stereo")
            << Situation::ApplicationStereo << QString() << "transport-application-stereo";
        QTest::newRow("application stems")
            << Situation::ApplicationStems << QString() << "transport-application-stems";
        QTest::newRow("plug-in Master")
            << Situation::PluginMaster << kMasterCaption << "transport-plugin-master";
        QTest::newRow("plug-in Stem")
            << Situation::PluginStem << kStemCaption << "transport-plugin-stem";
    }
    void rowsFollowTheSituation() {
        QFETCH(Situation, situation);
        QFETCH(QString, roleCaption);
        QFETCH(QString, screenshot);
        WindowFixture fixture(situation);
        BarWindow shown(fixture);
        const bool plugin = !roleCaption.isEmpty();

        // History row, in both deliverables.
        for (ActionButton* button : {shown.undo(), shown.redo()}) {
            QVERIFY(button);
            QVERIFY(!button->isPrimary());
            QCOMPARE(button->size(), QSize(156, 30));
        }
        QCOMPARE(shown.undo()->title(), QStringLiteral("Rückgängig"));
        QCOMPARE(shown.undo()->symbol(), QStringLiteral("arrow.uturn.backward"));
        QCOMPARE(shown.undo()->toolTip(), kUndoHelp);
        QCOMPARE(shown.redo()->title(), QStringLiteral("Wiederholen"));
        QCOMPARE(shown.redo()->symbol(), QStringLiteral("arrow.uturn.forward"));
        QCOMPARE(shown.redo()->toolTip(), kRedoHelp);
        QCOMPARE(shown.find<QLabel>("historyNote")->text(),
                 QStringLiteral("Bis zu 100 Bearbeitungsschritte"));
        // The stem session was committed as one step; the others start with an empty history.
        QCOMPARE(shown.undo()->isEnabled(), situation == Situation::ApplicationStems);
        QVERIFY(!shown.redo()->isEnabled());

        // Role bar in the plug-in only.
        auto* roleCaptionLabel = shown.find<QLabel>("roleCaption");
        auto* picker = shown.find<SegmentedControl>("rolePicker");
        QCOMPARE(roleCaptionLabel != nullptr, plugin);
        QCOMPARE(picker != nullptr, plugin);
        if (plugin) {
            QCOMPARE(roleCaptionLabel->text(), roleCaption);
            QCOMPARE(picker->value(), situation == Situation::PluginStem
                                          ? QStringLiteral("Stem")
                                          : QStringLiteral("Master"));
            QCOMPARE(picker->segmentButton(0)->text(), QStringLiteral("Stem / Einzelspur"));
            QCOMPARE(picker->segmentButton(1)->text(), QStringLiteral("Master / Gesamtsumme"));
            QCOMPARE(picker->toolTip(), kRoleHelp);
            QCOMPARE(picker->accessibleName(), QStringLiteral("Plugin-Einsatz"));
        }

        // Clock row: the clock and mono listening in the application, the host's note in the
        // plug-in.
        auto* clock = shown.find<PlaybackClock>("playbackClock");
        auto* mono = shown.find<QCheckBox>("monoCheckbox");
        auto* hostNote = shown.find<QLabel>("hostTransportNote");
        QCOMPARE(clock != nullptr, !plugin);
        QCOMPARE(mono != nullptr, !plugin);
        QCOMPARE(hostNote != nullptr, plugin);
        if (plugin) {
            QCOMPARE(hostNote->text(),
                     QStringLiteral("Start, Pause und Stopp über Logic bedienen."));
        } else {
            QCOMPARE(clock->text(), QStringLiteral("00:00 / 00:00"));
            QCOMPARE(mono->text(), QStringLiteral("Mono abhören"));
            QCOMPARE(mono->toolTip(), kMonoHelp);
        }
        // Nothing is cut off: every row fits the window's narrowest width.
        QVERIFY(shown.bar->minimumSizeHint().width() <= 940);
        QVERIFY(!test::screenshot(shown.window, screenshot).isNull());
    }

    // Empty history: both disabled. The first edit enables "Rückgängig" while it is still
    // pending; undo and redo move the enabled states as the history moves.
    void historyButtonsFollowTheHistory() {
        WindowFixture fixture(Situation::ApplicationStereo);
        BarWindow shown(fixture);
        QVERIFY(!shown.undo()->isEnabled());
        QVERIFY(!shown.redo()->isEnabled());

        fixture.editInput(3);
        QVERIFY(shown.undo()->isEnabled()); // pending, not yet committed
        fixture.advance(1s);
        QVERIFY(shown.undo()->isEnabled());

        QTest::mouseClick(shown.undo(), Qt::LeftButton);
        QCOMPARE(fixture.model->session().settings.input, 0.0f);
        QVERIFY(!shown.undo()->isEnabled());
        QVERIFY(shown.redo()->isEnabled());

        QTest::mouseClick(shown.redo(), Qt::LeftButton);
        QCOMPARE(fixture.model->session().settings.input, 3.0f);
        QVERIFY(shown.undo()->isEnabled());
        QVERIFY(!shown.redo()->isEnabled());
    }

    // Ctrl+Z and Ctrl+Shift+Z work like the buttons, only while these are enabled; in a focused
    // number field Ctrl+Z undoes the typing and leaves the session alone.
    void shortcutsActLikeTheButtons() {
        WindowFixture fixture(Situation::PluginMaster);
        BarWindow shown(fixture);
        auto* field = new NumberField(
            QStringLiteral("Eingang"), 1,
            {[&] { return double(fixture.model->session().settings.input); }, [](double) {}});
        shown.window.layout()->addWidget(field);
        shown.bar->setFocus();

        QTest::keyClick(&shown.window, Qt::Key_Z, Qt::ControlModifier); // nothing to undo
        QCOMPARE(fixture.model->canRedo(), false);

        fixture.editInput(-6);
        fixture.advance(1s);
        QTest::keyClick(&shown.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fixture.model->session().settings.input, 0.0f);
        QVERIFY(shown.redo()->isEnabled());
        QTest::keyClick(&shown.window, Qt::Key_Z, Qt::ControlModifier); // disabled now
        QCOMPARE(fixture.model->session().settings.input, 0.0f);
        QVERIFY(fixture.model->canRedo());

        QTest::mouseClick(field, Qt::LeftButton);
        const QString shownText = field->text();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_7);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), shownText);
        QCOMPARE(fixture.model->session().settings.input, 0.0f); // redo did not run either
        QVERIFY(fixture.model->canRedo());

        shown.bar->setFocus();
        QTest::keyClick(&shown.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(fixture.model->session().settings.input, -6.0f);
    }

    // The picker calls the model's role command (which also reports the role in the status) and
    // follows the session when an undo brings the old role back.
    void rolePickerCallsTheModelAndFollowsTheSession() {
        WindowFixture fixture(Situation::PluginMaster);
        BarWindow shown(fixture);
        auto* picker = shown.find<SegmentedControl>("rolePicker");
        auto* caption = shown.find<QLabel>("roleCaption");

        QTest::mouseClick(picker->segmentButton(0), Qt::LeftButton);
        QCOMPARE(fixture.model->session().pluginRole, std::string("Stem"));
        QVERIFY(fixture.model->status().startsWith(QStringLiteral("Stem / Einzelspur:")));
        QCOMPARE(caption->text(), kStemCaption);
        QCOMPARE(picker->value(), QStringLiteral("Stem"));

        fixture.advance(1s);
        QTest::mouseClick(shown.undo(), Qt::LeftButton);
        QCOMPARE(fixture.model->session().pluginRole, std::string("Master"));
        QCOMPARE(picker->value(), QStringLiteral("Master"));
        QCOMPARE(caption->text(), kMasterCaption);

        // Choosing the role already set changes nothing.
        QTest::mouseClick(picker->segmentButton(1), Qt::LeftButton);
        QCOMPARE(picker->value(), QStringLiteral("Master"));
        QVERIFY(!fixture.model->canUndo());
    }

    // The longest tooltip of the bars, shown as the platform shows it: wrapped, umlauts intact.
    void roleTooltipScreenshot() {
        WindowFixture fixture(Situation::PluginMaster);
        BarWindow shown(fixture);
        auto* picker = shown.find<SegmentedControl>("rolePicker");
        QHelpEvent hover(QEvent::ToolTip, QPoint(10, 10), picker->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(picker->segmentButton(0), &hover);
        QWidget* tip = nullptr;
        QTRY_VERIFY((tip = [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits("QTipLabel") && top->isVisible()) return top;
            return static_cast<QWidget*>(nullptr);
        }()));
        QCOMPARE(static_cast<QLabel*>(tip)->text(), kRoleHelp);
        QVERIFY(!test::screenshot(*tip, QStringLiteral("tooltip-plugin-role")).isNull());
    }

    void monoCheckboxWritesAndFollowsTheModel() {
        WindowFixture fixture(Situation::ApplicationStereo);
        BarWindow shown(fixture);
        auto* mono = shown.find<QCheckBox>("monoCheckbox");
        QVERIFY(!mono->isChecked());
        QTest::mouseClick(mono, Qt::LeftButton);
        QVERIFY(fixture.model->monitorMono());
        QVERIFY(mono->isChecked());
        fixture.model->setMonitorMono(false);
        QCoreApplication::processEvents();
        QVERIFY(!mono->isChecked());
        // Mono listening is no edit of the document.
        QVERIFY(!shown.undo()->isEnabled());
    }
};

KM_VIEW_TEST_MAIN(TransportBarTests)
#include "TransportBarTests.moc"
