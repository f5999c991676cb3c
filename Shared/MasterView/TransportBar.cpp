#include "TransportBar.h"

#include "ActionButton.h"
#include "ClickShortcut.h"
#include "Look.h"
#include "MasterModel.h"
#include "PlaybackClock.h"
#include "PluginRoleBar.h"
#include "RefreshBridge.h"
#include "WindowHelp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovix::view {
namespace {

QLabel* caption(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    setCaptionStyle(*label);
    setTextColour(*label, secondaryText());
    return label;
}

QHBoxLayout* buttonRow(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

template <class Widget>
void setEnabledIfDifferent(Widget* widget, bool enabled) {
    if (widget->isEnabled() != enabled) widget->setEnabled(enabled);
}

} // namespace

TransportBar::TransportBar(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 14);
    column->setSpacing(8);
    if (model_.isPlugin()) {
        roleBar_ = new PluginRoleBar(model_);
        roleBar_->setObjectName(QStringLiteral("roleBar"));
        column->addWidget(roleBar_);
    }
    column->addWidget(historyRow());
    column->addWidget(clockRow());

    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

QWidget* TransportBar::historyRow() {
    auto* row = new QWidget;
    QHBoxLayout* layout = buttonRow(row);
    undo_ = new ActionButton(QStringLiteral("Rückgängig"), QStringLiteral("arrow.uturn.backward"));
    undo_->setObjectName(QStringLiteral("undoButton"));
    undo_->setOwnHelp(QString::fromUtf8(tooltip::kUndo));
    addClickShortcut(*undo_, QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = new ActionButton(QStringLiteral("Wiederholen"), QStringLiteral("arrow.uturn.forward"));
    redo_->setObjectName(QStringLiteral("redoButton"));
    redo_->setOwnHelp(QString::fromUtf8(tooltip::kRedo));
    addClickShortcut(*redo_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(undo_, &QPushButton::clicked, this, [this] {
        model_.undo();
        refresh();
    });
    connect(redo_, &QPushButton::clicked, this, [this] {
        model_.redo();
        refresh();
    });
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
    if (model_.isPlugin()) {
        layout->addWidget(caption(QStringLiteral("Start, Pause und Stopp über Logic bedienen."),
                                  QStringLiteral("hostTransportNote")));
        layout->addStretch(1);
        return row;
    }
    clock_ = new PlaybackClock(model_.readout(), model_.startingPlayback());
    clock_->setObjectName(QStringLiteral("playbackClock"));
    mono_ = new QCheckBox(QStringLiteral("Mono abhören"));
    mono_->setObjectName(QStringLiteral("monoCheckbox"));
    mono_->setToolTip(QString::fromUtf8(tooltip::kMonoListening));
    connect(mono_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setMonitorMono(on);
        refresh();
    });
    layout->addWidget(clock_);
    layout->addStretch(1);
    layout->addWidget(mono_);
    return row;
}

void TransportBar::refresh() {
    if (roleBar_) roleBar_->refresh();
    const bool busy = model_.busy();
    setEnabledIfDifferent(undo_, !busy && model_.canUndo());
    setEnabledIfDifferent(redo_, !busy && model_.canRedo());
    if (clock_) clock_->setStarting(model_.startingPlayback());
    if (mono_) {
        const QSignalBlocker blocker(mono_);
        if (mono_->isChecked() != model_.monitorMono()) mono_->setChecked(model_.monitorMono());
    }
}

} // namespace kovix::view
