// The transport bar and the plug-in's role bar over real workflow models in the four situations
// of the window: which rows exist, the transport and comparison buttons as playback moves, the
// mode and project row, the history buttons and their shortcuts (also while a background job
// runs), the pickers, the clock and the mono checkbox, with screenshots of each situation.
#include "ActionButton.h"
#include "NumberField.h"
#include "PlaybackClock.h"
#include "SegmentedControl.h"
#include "Tooltips.h"
#include "TransportBar.h"
#include "ViewTestSupport.h"
#include "WindowFixture.h"

#include "ManualPullOutput.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

using namespace kovix::view;
using test::Situation;
using test::WindowFixture;
using namespace std::chrono_literals;

namespace {

// The texts as the window shows them.
const QString kUndoHelp = QString::fromUtf8(tooltip::transport::kUndo);
const QString kRedoHelp = QString::fromUtf8(tooltip::transport::kRedo);
const QString kMonoHelp = QString::fromUtf8(tooltip::transport::kMonoListening);
const QString kRoleHelp = QString::fromUtf8(tooltip::transport::kPluginRole);
const QString kStemCaption = QStringLiteral(
    "Stem / Einzelspur: Klang formen und laute Stellen zähmen. Kein Master-Limiter; Pegel über "
    "0 dBFS können an die nächste DAW-Stufe weitergegeben werden.");
const QString kMasterCaption = QStringLiteral(
    "Master / Gesamtsumme: den kompletten Mix bearbeiten. Limiter und Stereo-Breite sind aktiv; "
    "die Peak-Grenze stellst du in Bereich 05 ein.");

// A window holding the bar over a fixture's model, shown and active so shortcuts work.
struct BarWindow {
    QWidget window;
    TransportBar* bar;

    explicit BarWindow(WindowFixture& fixture) : BarWindow(*fixture.model) {}
    explicit BarWindow(kovix::workflow::MasterModel& model) {
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 14, 0, 0);
        bar = new TransportBar(model);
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
    ActionButton* button(const char* name) const { return find<ActionButton>(name); }
};

// Holds what worker threads hand to the main thread until the test lets it through, so a
// background job or a preview build stays under way for as long as a test needs.
class HeldHandOver {
public:
    kovix::platform::Executor executor() {
        return [state = state_](std::function<void()> work) {
            {
                const std::lock_guard lock(state->mutex);
                state->held.push_back(std::move(work));
            }
            state->arrived.notify_all();
        };
    }
    // Runs the held work on this (the main) thread as it arrives until done() holds; false after
    // 30 s without it.
    bool releaseUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done()) {
            std::deque<std::function<void()>> ready;
            {
                std::unique_lock lock(state_->mutex);
                if (!state_->arrived.wait_until(lock, deadline,
                                                [&] { return !state_->held.empty(); }))
                    return false;
                ready.swap(state_->held);
            }
            for (auto& work : ready) work();
            QCoreApplication::processEvents();
        }
        return true;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable arrived;
        std::deque<std::function<void()>> held;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Answers each panel with the next queued file (none left: cancelled) and logs what was asked.
class QueuedPanels final : public kovix::workflow::FilePanels {
public:
    std::deque<std::filesystem::path> answers;
    std::vector<kovix::workflow::PanelKind> asked;

    std::vector<std::filesystem::path> open(const kovix::workflow::PanelRequest& request) override {
        asked.push_back(request.kind);
        if (answers.empty()) return {};
        std::vector<std::filesystem::path> files{answers.front()};
        answers.pop_front();
        return files;
    }
    std::optional<std::filesystem::path> save(
        const kovix::workflow::PanelRequest& request) override {
        asked.push_back(request.kind);
        return std::nullopt;
    }
};

// The application with its file side: panels answered from a queue, work from other threads
// held until released, previews through manual-pull outputs (nothing plays on a device).
struct FileWindowFixture {
    QTemporaryDir folder;
    std::shared_ptr<kovix::workflow::ManualMainLoop> loop =
        std::make_shared<kovix::workflow::ManualMainLoop>();
    std::shared_ptr<QueuedPanels> panels = std::make_shared<QueuedPanels>();
    HeldHandOver handOver;
    std::unique_ptr<kovix::workflow::MasterModel> model;

    FileWindowFixture() {
        kovix::workflow::FileServices files;
        files.panels = panels;
        files.presetRoot = (folder.path() + QStringLiteral("/Presets")).toStdString();
        files.deliver = handOver.executor();
        files.makeOutput = [] { return std::make_shared<kovix::platform::ManualPullOutput>(); };
        model = std::make_unique<kovix::workflow::MasterModel>(loop, nullptr, std::move(files));
    }

    // Queues a 3 s stereo sine, made by sox, as the next panel's answer.
    void queueSine(const QString& name) {
        const QString file = folder.filePath(name);
        const QByteArray command = "sox -n -r 44100 -c 2 -b 16 '" + QFile::encodeName(file) +
                                   "' synth 3 sine 440 gain -12";
        QCOMPARE(std::system(command.constData()), 0);
        panels->answers.push_back(file.toStdString());
    }
    // Imports the song and waits for its analysis; its preview is then being built.
    void importSong() {
        queueSine(QStringLiteral("Song.wav"));
        model->importAudio(false);
        QVERIFY(handOver.releaseUntil([&] { return !model->busy(); }));
    }
    void loadSong() {
        importSong();
        QVERIFY(handOver.releaseUntil([&] { return !model->startingPlayback(); }));
    }
    // Starts measuring a reference; the job stays under way until released.
    void holdReferenceJob() {
        queueSine(QStringLiteral("Reference.wav"));
        model->importAudio(true);
        QCoreApplication::processEvents();
        QVERIFY(model->busy());
    }
    void editInput(float decibels) {
        kovix::models::Settings settings = model->editSettings();
        settings.input = decibels;
        model->setEditSettings(settings);
        model->changed();
        QCoreApplication::processEvents();
    }
    void commitHistory() {
        loop->advance(1s);
        QCoreApplication::processEvents();
    }
};

const QString kOpenProjectHelp = QString::fromUtf8(tooltip::transport::kOpenProject);
const QString kSaveProjectHelp = QString::fromUtf8(tooltip::transport::kSaveProject);
const QString kModeHelp = QString::fromUtf8(tooltip::transport::kWorkingMode);
const QString kPluginComparisonHelp = QString::fromUtf8(tooltip::transport::kPluginComparison);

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

        // Mode and project row and transport row in the application, the comparison row in the
        // plug-in.
        auto* modePicker = shown.find<SegmentedControl>("modePicker");
        QCOMPARE(modePicker != nullptr, !plugin);
        for (const char* name :
             {"startButton", "pauseButton", "stopButton", "openProjectButton", "saveProjectButton"})
            QCOMPARE(shown.button(name) != nullptr, !plugin);
        auto* comparisonNote = shown.find<QLabel>("hostComparisonNote");
        QCOMPARE(comparisonNote != nullptr, plugin);
        const bool stems = situation == Situation::ApplicationStems;
        if (plugin) {
            QCOMPARE(comparisonNote->text(),
                     QStringLiteral("Wiedergabe · Loop · Solo · Panorama → DAW"));
        } else {
            QCOMPARE(modePicker->value(),
                     stems ? QStringLiteral("Stems") : QStringLiteral("Stereo"));
            QCOMPARE(modePicker->segmentButton(0)->text(), QStringLiteral("Stereo-Mastering"));
            QCOMPARE(modePicker->segmentButton(1)->text(), QStringLiteral("Stem-Mastering"));
            QCOMPARE(modePicker->width(), 310);
            QCOMPARE(modePicker->toolTip(), kModeHelp);
            QCOMPARE(modePicker->accessibleName(), QStringLiteral("Arbeitsweise"));
            QVERIFY(modePicker->isEnabled());
        }
        struct Expected {
            const char* name;
            QString title;
            QString symbol;
            bool primary;
            bool enabled;
            QString help;
        };
        const QString processed = situation == Situation::PluginStem ? QStringLiteral("Bearbeitet")
                                                                     : QStringLiteral("Master");
        std::vector<Expected> buttons{
            {"originalButton", QStringLiteral("Original"), QStringLiteral("waveform"), false, true,
             buttonHelp(QStringLiteral("Original"), stems)},
            {"masterButton", processed, QStringLiteral("waveform.path"), true, true,
             plugin ? kPluginComparisonHelp : buttonHelp(QStringLiteral("Master"), stems)}};
        if (!plugin) {
            buttons.push_back({"openProjectButton", QStringLiteral("Projekt öffnen"),
                               QStringLiteral("folder"), false, true, kOpenProjectHelp});
            buttons.push_back({"saveProjectButton", QStringLiteral("Projekt speichern"),
                               QStringLiteral("square.and.arrow.down"), false, true,
                               kSaveProjectHelp});
            buttons.push_back({"startButton", QStringLiteral("Start"), QStringLiteral("play.fill"),
                               true, true, buttonHelp(QStringLiteral("Start"), stems)});
            buttons.push_back({"pauseButton", QStringLiteral("Pause"), QStringLiteral("pause.fill"),
                               false, false, buttonHelp(QStringLiteral("Pause"), stems)});
            buttons.push_back({"stopButton", QStringLiteral("Stopp"), QStringLiteral("stop.fill"),
                               false, true, buttonHelp(QStringLiteral("Stopp"), stems)});
        }
        for (const Expected& expected : buttons) {
            ActionButton* button = shown.button(expected.name);
            QVERIFY2(button, expected.name);
            QCOMPARE(button->title(), expected.title);
            QCOMPARE(button->symbol(), expected.symbol);
            QCOMPARE(button->isPrimary(), expected.primary);
            QCOMPARE(button->isEnabled(), expected.enabled);
            QCOMPARE(button->toolTip(), expected.help);
            QCOMPARE(button->size(), QSize(156, 30));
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
                     QStringLiteral("Start, Pause und Stopp über die DAW bedienen."));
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
        QCOMPARE(fixture.model->session().pluginRole, kovix::models::PluginRole::stem);
        QVERIFY(fixture.model->status().startsWith(QStringLiteral("Stem / Einzelspur:")));
        QCOMPARE(caption->text(), kStemCaption);
        QCOMPARE(picker->value(), QStringLiteral("Stem"));

        fixture.advance(1s);
        QTest::mouseClick(shown.undo(), Qt::LeftButton);
        QCOMPARE(fixture.model->session().pluginRole, kovix::models::PluginRole::master);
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

    // The application with a song loaded, brought into each state by clicks on the bar (and an
    // edit, a history commit, a held background job): the model's state, then what the bar
    // shows of it.
    void applicationTransportFollowsTheModel_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<kovix::workflow::PreviewState>("playing");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("hearingMaster");
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<bool>("canRedo");
        const auto row = [](const char* name, const char* steps) -> QTestData& {
            return QTest::newRow(name) << QString::fromLatin1(steps).split(' ', Qt::SkipEmptyParts);
        };
        using kovix::workflow::PreviewState;
        const PreviewState none = PreviewState::stopped;
        const PreviewState master = PreviewState::master;
        const PreviewState original = PreviewState::original;
        const PreviewState pause = PreviewState::paused;
        row("nothing plays", "") << false << none << false << true << false << false;
        row("start plays the processed signal", "start")
            << false << master << false << true << false << false;
        row("pause", "start pause") << false << pause << true << true << false << false;
        row("resume", "start pause pause") << false << master << false << true << false << false;
        row("stop after pause", "start pause stop")
            << false << none << false << true << false << false;
        row("switch to the original while playing", "start original")
            << false << original << false << false << false << false;
        row("original starts playback", "original")
            << false << original << false << false << false << false;
        row("start keeps the original chosen", "original stop start")
            << false << original << false << false << false << false;
        row("pending edit", "edit") << false << none << false << true << true << false;
        row("undone edit", "edit commit undo") << false << none << false << true << false << true;
        row("busy with history", "edit commit undo redo start hold")
            << true << master << false << true << true << false;
        row("busy with redo", "edit commit undo hold")
            << true << none << false << true << false << true;
    }
    void applicationTransportFollowsTheModel() {
        QFETCH(QStringList, steps);
        QFETCH(bool, busy);
        QFETCH(kovix::workflow::PreviewState, playing);
        QFETCH(bool, paused);
        QFETCH(bool, hearingMaster);
        QFETCH(bool, canUndo);
        QFETCH(bool, canRedo);
        FileWindowFixture fixture;
        fixture.loadSong();
        BarWindow shown(*fixture.model);
        const auto click = [&](const char* name) {
            QTest::mouseClick(shown.button(name), Qt::LeftButton);
        };
        for (const QString& step : steps) {
            if (step == QStringLiteral("start")) click("startButton");
            if (step == QStringLiteral("pause")) click("pauseButton");
            if (step == QStringLiteral("stop")) click("stopButton");
            if (step == QStringLiteral("original")) click("originalButton");
            if (step == QStringLiteral("undo")) click("undoButton");
            if (step == QStringLiteral("redo")) click("redoButton");
            if (step == QStringLiteral("edit")) fixture.editInput(-4);
            if (step == QStringLiteral("commit")) fixture.commitHistory();
            if (step == QStringLiteral("hold")) fixture.holdReferenceJob();
        }
        QCoreApplication::processEvents();
        const auto& model = *fixture.model;
        QCOMPARE(model.busy(), busy);
        QCOMPARE(model.playing(), playing);
        QCOMPARE(model.paused(), paused);
        QCOMPARE(model.hearingMaster(), hearingMaster);
        QCOMPARE(model.canUndo(), canUndo);
        QCOMPARE(model.canRedo(), canRedo);

        // The transport stays usable while a job runs.
        ActionButton* start = shown.button("startButton");
        QVERIFY(start->isEnabled());
        QVERIFY(start->isPrimary());
        ActionButton* pauseButton = shown.button("pauseButton");
        const QString pauseTitle = paused ? QStringLiteral("Fortsetzen") : QStringLiteral("Pause");
        QCOMPARE(pauseButton->title(), pauseTitle);
        QCOMPARE(pauseButton->symbol(),
                 paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
        QCOMPARE(pauseButton->toolTip(), buttonHelp(pauseTitle, false));
        QCOMPARE(pauseButton->isEnabled(), playing != kovix::workflow::PreviewState::stopped);
        QVERIFY(!pauseButton->isPrimary());
        QVERIFY(shown.button("stopButton")->isEnabled());
        QCOMPARE(shown.button("originalButton")->isPrimary(), !hearingMaster);
        QCOMPARE(shown.button("masterButton")->isPrimary(), hearingMaster);
        QVERIFY(shown.button("originalButton")->isEnabled());
        QVERIFY(shown.button("masterButton")->isEnabled());

        // The mode and project row and the history wait for the job.
        QCOMPARE(shown.find<SegmentedControl>("modePicker")->isEnabled(), !busy);
        QCOMPARE(shown.button("openProjectButton")->isEnabled(), !busy);
        QCOMPARE(shown.button("saveProjectButton")->isEnabled(), !busy);
        QCOMPARE(shown.undo()->isEnabled(), !busy && canUndo);
        QCOMPARE(shown.redo()->isEnabled(), !busy && canRedo);
        QVERIFY(fixture.handOver.releaseUntil([&] { return !model.busy(); }));
        QCOMPARE(shown.undo()->isEnabled(), canUndo);
        QCOMPARE(shown.redo()->isEnabled(), canRedo);
        QVERIFY(shown.find<SegmentedControl>("modePicker")->isEnabled());
    }

    // While a job runs, Ctrl+Z and Ctrl+Shift+Z do nothing, as the disabled buttons do; once it
    // has finished they work again.
    void historyShortcutsWaitForTheJob() {
        FileWindowFixture fixture;
        fixture.loadSong();
        BarWindow shown(*fixture.model);
        fixture.editInput(-4);
        fixture.commitHistory();
        fixture.holdReferenceJob();
        QVERIFY(!test::screenshot(shown.window, QStringLiteral("transport-busy")).isNull());
        shown.bar->setFocus();
        QTest::keyClick(&shown.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fixture.model->session().settings.input, -4.0f);
        QVERIFY(fixture.model->canUndo());
        QVERIFY(fixture.handOver.releaseUntil([&] { return !fixture.model->busy(); }));
        QTest::keyClick(&shown.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fixture.model->session().settings.input, 0.0f);
    }

    // The project buttons ask for a project package to open and a place to save one.
    void projectButtonsCallTheProjectCommands() {
        FileWindowFixture fixture;
        BarWindow shown(*fixture.model);
        QTest::mouseClick(shown.button("openProjectButton"), Qt::LeftButton);
        QTest::mouseClick(shown.button("saveProjectButton"), Qt::LeftButton);
        using kovix::workflow::PanelKind;
        QCOMPARE(fixture.panels->asked,
                 (std::vector<PanelKind>{PanelKind::project, PanelKind::projectSave}));
    }

    // The clock reads "Startet …" while the song's preview is built, then position and duration.
    void clockShowsTheStartWhileThePreviewBuilds() {
        FileWindowFixture fixture;
        BarWindow shown(*fixture.model);
        auto* clock = shown.find<PlaybackClock>("playbackClock");
        fixture.importSong();
        QVERIFY(fixture.model->startingPlayback());
        QCOMPARE(clock->text(), QStringLiteral("Startet …"));
        QVERIFY(!test::screenshot(shown.window, QStringLiteral("transport-starting")).isNull());
        QVERIFY(fixture.handOver.releaseUntil([&] { return !fixture.model->startingPlayback(); }));
        fixture.loop->advance(100ms); // the poll publishes the readout
        QCoreApplication::processEvents();
        QCOMPARE(clock->text(), QStringLiteral("00:00 / 00:03"));
    }

    // The mode picker calls setMode and always shows the session's mode, also when an undo
    // brings the other one back.
    void modePickerCallsTheModelAndFollowsTheSession() {
        WindowFixture fixture(Situation::ApplicationStereo);
        BarWindow shown(fixture);
        auto* picker = shown.find<SegmentedControl>("modePicker");
        QTest::mouseClick(picker->segmentButton(1), Qt::LeftButton);
        QCOMPARE(fixture.model->session().mode, kovix::models::Mode::stems);
        QCOMPARE(picker->value(), QStringLiteral("Stems"));
        // Stem mode gives "Original" and "Master" the stem comparison's text.
        QCOMPARE(shown.button("masterButton")->toolTip(),
                 buttonHelp(QStringLiteral("Master"), true));

        fixture.advance(1s);
        QTest::mouseClick(shown.undo(), Qt::LeftButton);
        QCOMPARE(fixture.model->session().mode, kovix::models::Mode::stereo);
        QCOMPARE(picker->value(), QStringLiteral("Stereo"));
        QCOMPARE(shown.button("masterButton")->toolTip(),
                 buttonHelp(QStringLiteral("Master"), false));
        QTest::mouseClick(shown.redo(), Qt::LeftButton);
        QCOMPARE(picker->value(), QStringLiteral("Stems"));
    }

    // In the plug-in "Original" bypasses the chain and "Master" (in the Stem role "Bearbeitet")
    // brings it back; the processed button's title follows the role.
    void pluginComparisonSwitchesTheBypass() {
        WindowFixture fixture(Situation::PluginMaster);
        BarWindow shown(fixture);
        ActionButton* original = shown.button("originalButton");
        ActionButton* processed = shown.button("masterButton");
        QTest::mouseClick(original, Qt::LeftButton);
        QVERIFY(!fixture.model->hearingMaster());
        QCOMPARE(fixture.model->session().settings.bypass, 1.0f);
        QVERIFY(original->isPrimary());
        QVERIFY(!processed->isPrimary());

        QTest::mouseClick(shown.find<SegmentedControl>("rolePicker")->segmentButton(0),
                          Qt::LeftButton);
        QCoreApplication::processEvents(); // the model's change reaches the whole bar
        QCOMPARE(processed->title(), QStringLiteral("Bearbeitet"));
        QCOMPARE(processed->toolTip(), kPluginComparisonHelp);
        QTest::mouseClick(processed, Qt::LeftButton);
        QVERIFY(fixture.model->hearingMaster());
        QCOMPARE(fixture.model->session().settings.bypass, 0.0f);
        QVERIFY(!original->isPrimary());
        QVERIFY(processed->isPrimary());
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

KM_REGISTER_VIEW_TEST(TransportBarTests)
#include "TransportBarTests.moc"
