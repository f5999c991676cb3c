/*
 * Builds the bar's rows and keeps their controls in step with the model. The constructor picks one
 * of two layouts from isPlugin: the role bar and the Original/Master comparison for the plug-in,
 * or the mode/project row and the Start/Pause/Stopp transport for the application. It then appends
 * the history and clock rows. Each row builder stores the controls that refresh() needs in member
 * pointers, and pointers for rows that were never built stay null so refresh() skips them. Every
 * click handler runs one model command and then refresh(), and a RefreshBridge also calls
 * refresh() on any model signal.
 */
#include "TransportBar.h"

#include "ActionButton.h"
#include "ClickShortcut.h"
#include "Look.h"
#include "MasterModel.h"
#include "PlaybackClock.h"
#include "PluginRoleBar.h"
#include "RefreshBridge.h"
#include "SegmentedControl.h"
#include "Tooltips.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovix::view {
namespace {

// A secondary-coloured caption with an object name, so each note can be found by name.
QLabel* caption(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    setCaptionStyle(*label);
    setTextColour(*label, secondaryText());
    return label;
}

// Zero margins let every row line up with the column's own 24-pixel side margins; all rows share
// the 12-pixel spacing.
QHBoxLayout* buttonRow(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

// A caption in a frame of fixed width, its text at the left.
QLabel* framedCaption(const QString& text, int width) {
    auto* label = new QLabel(text);
    setCaptionStyle(*label);
    label->setFixedWidth(width);
    return label;
}

// Skips setEnabled when the state already matches, so a refresh that finds nothing changed sends
// no enabled-change to the widget.
template <class Widget>
void setEnabledIfDifferent(Widget* widget, bool enabled) {
    if (widget->isEnabled() != enabled) widget->setEnabled(enabled);
}

// Runs a model command on a click, then refreshes the bar, so a refused command leaves no
// control out of step.
template <class Command>
void runOnClick(QPushButton* button, TransportBar* bar, Command command) {
    // The bar is the connection's context, so the connection ends with the bar; the command is
    // copied into the lambda.
    QObject::connect(button, &QPushButton::clicked, bar, [bar, command] {
        command();
        bar->refresh();
    });
}

// Optional primary flag; only the Start button passes true here.
ActionButton* namedButton(const QString& title, const QString& symbol, const QString& objectName,
                          bool primary = false) {
    auto* button = new ActionButton(title, symbol, primary);
    button->setObjectName(objectName);
    return button;
}

} // namespace

TransportBar::TransportBar(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 14);
    column->setSpacing(8);
    // The choice is made once: rows not built here leave their member pointers null for the bar's
    // whole life.
    if (model_.isPlugin()) {
        roleBar_ = new PluginRoleBar(model_);
        roleBar_->setObjectName(QStringLiteral("roleBar"));
        column->addWidget(roleBar_);
        column->addWidget(comparisonRow());
    } else {
        column->addWidget(modeRow());
        column->addWidget(transportRow());
    }
    column->addWidget(historyRow());
    column->addWidget(clockRow());

    // Created after every row exists, because refresh() dereferences original_, master_, undo_ and
    // redo_ without checks; the direct refresh() sets the controls before any model signal
    // arrives.
    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

QWidget* TransportBar::modeRow() {
    modeRow_ = new QWidget;
    modeRow_->setObjectName(QStringLiteral("modeRow"));
    QHBoxLayout* layout = buttonRow(modeRow_);
    // Each option's value is the mode's raw value, the same string refresh() passes to setValue,
    // so the picker and the model compare by that string.
    modePicker_ =
        new SegmentedControl(QStringLiteral("Arbeitsweise"),
                             {{QStringLiteral("Stereo-Mastering"),
                               QString::fromUtf8(models::rawValue(models::Mode::stereo))},
                              {QStringLiteral("Stem-Mastering"),
                               QString::fromUtf8(models::rawValue(models::Mode::stems))}});
    modePicker_->setObjectName(QStringLiteral("modePicker"));
    // Fixed width, so the picker keeps its size while the stretch after it absorbs the row's spare
    // space.
    modePicker_->setFixedWidth(310);
    modePicker_->setToolTip(QString::fromUtf8(tooltip::transport::kWorkingMode));
    connect(modePicker_, &SegmentedControl::chosen, this, [this](const QString& mode) {
        // The chosen string is turned back into a Mode with the same raw-value mapping used to
        // build the options.
        model_.setMode(models::modeFromRawValue(mode.toStdString()));
        refresh(); // a refused switch snaps back
    });
    auto* open = namedButton(QStringLiteral("Projekt öffnen"), QStringLiteral("folder"),
                             QStringLiteral("openProjectButton"));
    open->setOwnHelp(QString::fromUtf8(tooltip::transport::kOpenProject));
    runOnClick(open, this, [this] { model_.openProject(); });
    auto* save =
        namedButton(QStringLiteral("Projekt speichern"), QStringLiteral("square.and.arrow.down"),
                    QStringLiteral("saveProjectButton"));
    save->setOwnHelp(QString::fromUtf8(tooltip::transport::kSaveProject));
    runOnClick(save, this, [this] { model_.saveProject(); });
    // A 108-pixel frame for the caption, so the picker starts at a fixed offset.
    layout->addWidget(framedCaption(QStringLiteral("Arbeitsweise"), 108));
    layout->addWidget(modePicker_);
    layout->addStretch(1);
    layout->addWidget(open);
    layout->addWidget(save);
    return modeRow_;
}

void TransportBar::addListenButtons(QHBoxLayout& layout) {
    original_ = namedButton(QStringLiteral("Original"), QStringLiteral("waveform"),
                            QStringLiteral("originalButton"));
    // Original asks the model for listen(false), Master for listen(true); which one is heard is
    // read back in refreshListenButtons.
    runOnClick(original_, this, [this] { model_.listen(false); });
    master_ = namedButton(QStringLiteral("Master"), QStringLiteral("waveform.path"),
                          QStringLiteral("masterButton"));
    runOnClick(master_, this, [this] { model_.listen(true); });
    layout.addWidget(original_);
    layout.addWidget(master_);
}

// The plug-in's comparison: the host plays, these buttons only switch the chain's bypass.
QWidget* TransportBar::comparisonRow() {
    auto* row = new QWidget;
    QHBoxLayout* layout = buttonRow(row);
    addListenButtons(*layout);
    // In the plug-in only, Master gets the help text that explains the bypass comparison.
    master_->setOwnHelp(QString::fromUtf8(tooltip::transport::kPluginComparison));
    layout->addStretch(1);
    layout->addWidget(caption(QStringLiteral("Wiedergabe · Loop · Solo · Panorama → DAW"),
                              QStringLiteral("hostComparisonNote")));
    return row;
}

QWidget* TransportBar::transportRow() {
    auto* row = new QWidget;
    QHBoxLayout* layout = buttonRow(row);
    auto* start = namedButton(QStringLiteral("Start"), QStringLiteral("play.fill"),
                              QStringLiteral("startButton"), true);
    // Start plays whichever source is heard now, so pressing it never switches between Original
    // and Master.
    runOnClick(start, this, [this] { model_.listen(model_.hearingMaster()); });
    pause_ = namedButton(QStringLiteral("Pause"), QStringLiteral("pause.fill"),
                         QStringLiteral("pauseButton"));
    runOnClick(pause_, this, [this] { model_.pausePlayback(); });
    auto* stop = namedButton(QStringLiteral("Stopp"), QStringLiteral("stop.fill"),
                             QStringLiteral("stopButton"));
    runOnClick(stop, this, [this] { model_.stop(); });
    layout->addWidget(start);
    layout->addWidget(pause_);
    layout->addWidget(stop);
    // The listen buttons follow the transport buttons in the same row; in the plug-in they are the
    // comparison row's only buttons.
    addListenButtons(*layout);
    layout->addStretch(1);
    return row;
}

QWidget* TransportBar::historyRow() {
    auto* row = new QWidget;
    QHBoxLayout* layout = buttonRow(row);
    undo_ = new ActionButton(QStringLiteral("Rückgängig"), QStringLiteral("arrow.uturn.backward"));
    undo_->setObjectName(QStringLiteral("undoButton"));
    undo_->setOwnHelp(QString::fromUtf8(tooltip::transport::kUndo));
    // The shortcuts are added before the click handlers are connected; the handlers below serve
    // both clicks and shortcuts.
    addClickShortcut(*undo_, QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = new ActionButton(QStringLiteral("Wiederholen"), QStringLiteral("arrow.uturn.forward"));
    redo_->setObjectName(QStringLiteral("redoButton"));
    redo_->setOwnHelp(QString::fromUtf8(tooltip::transport::kRedo));
    addClickShortcut(*redo_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    runOnClick(undo_, this, [this] { model_.undo(); });
    runOnClick(redo_, this, [this] { model_.redo(); });
    layout->addWidget(undo_);
    layout->addWidget(redo_);
    layout->addStretch(1);
    layout->addWidget(
        caption(QStringLiteral("Bis zu 100 Bearbeitungsschritte"), QStringLiteral("historyNote")));
    return row;
}

QWidget* TransportBar::clockRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // In the plug-in there is no clock or mono box: clock_ and mono_ stay null and refresh() skips
    // them.
    if (model_.isPlugin()) {
        layout->addWidget(caption(QStringLiteral("Start, Pause und Stopp über die DAW bedienen."),
                                  QStringLiteral("hostTransportNote")));
        layout->addStretch(1);
        return row;
    }
    // The clock receives the model's readout and the current starting flag; refresh() later
    // updates only the starting flag.
    clock_ = new PlaybackClock(model_.readout(), model_.startingPlayback());
    clock_->setObjectName(QStringLiteral("playbackClock"));
    mono_ = new QCheckBox(QStringLiteral("Mono abhören"));
    mono_->setObjectName(QStringLiteral("monoCheckbox"));
    mono_->setToolTip(QString::fromUtf8(tooltip::transport::kMonoListening));
    // Connected to clicked, not toggled, so only a user's click writes to the model; refresh()'s
    // setChecked does not emit clicked.
    connect(mono_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setMonitorMono(on);
        refresh();
    });
    layout->addWidget(clock_);
    layout->addStretch(1);
    layout->addWidget(mono_);
    return row;
}

// Only reads the model; every write happens in a click handler before its own refresh().
void TransportBar::refresh() {
    if (roleBar_) roleBar_->refresh();
    const bool busy = model_.busy();
    if (modeRow_) {
        // The whole mode/project row is disabled while busy, including Open and Save.
        setEnabledIfDifferent(modeRow_, !busy);
        // Blocks the picker's signals during setValue, so setting it from the model cannot emit
        // chosen and write the mode back.
        const QSignalBlocker blocker(modePicker_);
        modePicker_->setValue(QString::fromUtf8(models::rawValue(model_.session().mode)));
    }
    if (pause_) {
        const bool paused = model_.paused();
        // While paused, the same button reads "Fortsetzen" with a play symbol; its click still
        // calls pausePlayback.
        pause_->setTitle(paused ? QStringLiteral("Fortsetzen") : QStringLiteral("Pause"));
        pause_->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
        // Enabled in every state except stopped, including paused, so playback can be resumed.
        setEnabledIfDifferent(pause_, model_.playing() != workflow::PreviewState::stopped);
    }
    refreshListenButtons();
    // Undo needs both an idle model and something to undo; for example, canUndo true while busy
    // still disables it.
    setEnabledIfDifferent(undo_, !busy && model_.canUndo());
    setEnabledIfDifferent(redo_, !busy && model_.canRedo());
    if (clock_) clock_->setStarting(model_.startingPlayback());
    if (mono_) {
        // Keeps setChecked from notifying listeners of the box's change signals; the comparison
        // skips the call when the state already matches.
        const QSignalBlocker blocker(mono_);
        if (mono_->isChecked() != model_.monitorMono()) mono_->setChecked(model_.monitorMono());
    }
}

// Exactly one of the two buttons is primary at a time, chosen by hearingMaster; both receive the
// stem-mode flag, and Master's title becomes "Bearbeitet" when the model reports the plug-in's
// stem role.
void TransportBar::refreshListenButtons() {
    const bool master = model_.hearingMaster();
    original_->setPrimary(!master);
    master_->setPrimary(master);
    const bool stemMode = model_.stemMode();
    original_->setStemMode(stemMode);
    master_->setStemMode(stemMode);
    master_->setTitle(model_.pluginStem() ? QStringLiteral("Bearbeitet")
                                          : QStringLiteral("Master"));
}

} // namespace kovix::view
