/*
 * Builds card 03 from two columns and keeps it matched to the model. The left column holds the
 * influence slider with its percent label, a note for the Stem role and two target rows from
 * targetRow(). The right column holds the loudness-mode picker, the dynamics check box and the
 * suggest button. Every control writes through writeSuggestionInput() and then calls refresh(),
 * and a RefreshBridge calls refresh() on model signals, so refresh() is the one place that copies
 * model state into the widgets. Both columns fill the member pointers refresh() uses, so they are
 * built before the first refresh() at the end of the constructor.
 */
#include "SuggestionCard.h"

#include "ActionButton.h"
#include "CardFrame.h"
#include "CardParts.h"
#include "MasterModel.h"
#include "NumberField.h"
#include "RefreshBridge.h"
#include "SegmentedControl.h"
#include "SmoothSlider.h"
#include "SuggestionBinding.h"
#include "Tooltips.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kovix::view {
namespace {

// Width of each row's title label, shared so the sliders of all rows in the left column start at
// the same x.
constexpr int kSuggestionTitleWidth = 132;
// Width of the unit column; the influence row adds an empty label of this width so its value lines
// up with the target rows' fields.
constexpr int kUnitWidth = 38;

} // namespace

SuggestionCard::SuggestionCard(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model), frame_(new CardFrame(QString())) {
    rowLayout(this, 0)->addWidget(frame_);
    auto* content = new QWidget;
    QHBoxLayout* columns = rowLayout(content, 28);
    // The left column takes the spare width and the right column keeps its fixed 210 px; both are
    // aligned to the top.
    columns->addWidget(leftColumn(), 1, Qt::AlignTop);
    columns->addWidget(rightColumn(), 0, Qt::AlignTop);
    frame_->setContent(content);

    // The bridge sends model signals to refresh(); the direct call after it fills the controls
    // before any signal arrives.
    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

QWidget* SuggestionCard::leftColumn() {
    auto* column = new QWidget;
    QVBoxLayout* layout = columnLayout(column, 12);

    auto* influenceRow = new QWidget;
    QHBoxLayout* row = rowLayout(influenceRow, 6);
    row->addWidget(fixedLabel(QStringLiteral("Referenz-Einfluss"), kSuggestionTitleWidth));
    // Influence runs from 0 to 100 in steps of 1. Each write is followed by refresh(), so the
    // percent label follows at once without waiting for a model signal.
    influence_ =
        new SmoothSlider({[this] { return model_.session().influence; },
                          [this](double value) {
                              writeSuggestionInput(model_, &models::Session::influence, value);
                              refresh();
                          }},
                         0, 100, 1, QString::fromUtf8(tooltip::suggestion::kInfluence));
    influence_->setObjectName(QStringLiteral("influenceSlider"));
    influence_->setTitle(QStringLiteral("Referenz-Einfluss"));
    row->addWidget(influence_, 1);
    // Width 64 matches the target rows' number fields, so the values form one column.
    influenceValue_ = fixedLabel(QString(), 64);
    influenceValue_->setObjectName(QStringLiteral("influenceValue"));
    influenceValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(influenceValue_);
    row->addWidget(fixedLabel(QString(), kUnitWidth));
    layout->addWidget(influenceRow);

    // Shown only in the Stem role, where refresh() hides the targets and the loudness mode in its
    // place.
    stemNote_ =
        captionText(QStringLiteral("Der Vorschlag passt Bass, Höhen und Kompression an. Der "
                                   "Ausgangspegel bleibt erhalten; das Lautheitsziel "
                                   "gehört auf die Gesamtsumme."),
                    QStringLiteral("stemSuggestionNote"));
    layout->addWidget(stemNote_);

    targets_ = new QWidget;
    QVBoxLayout* targets = columnLayout(targets_, 12);
    // The RMS target spans -30 ... -8 dBFS and the LUFS target spans -30 ... 0 LUFS; each pair of
    // bounds serves both as the slider's range and as the field's clamp.
    targets->addWidget(targetRow(QStringLiteral("Ziel-RMS"), &models::Session::targetRMS, -30, -8,
                                 QStringLiteral("dBFS"),
                                 QString::fromUtf8(tooltip::suggestion::kTargetRms)));
    targets->addWidget(targetRow(QStringLiteral("Ziel-LUFS"), &models::Session::targetLUFS, -30, 0,
                                 QStringLiteral("LUFS"),
                                 QString::fromUtf8(tooltip::suggestion::kTargetLufs)));
    targets->addWidget(captionText(
        QStringLiteral("Beide Werte werden gemessen. Das ausgewählte Ziel steuert den Vorschlag."),
        QStringLiteral("targetsNote")));
    layout->addWidget(targets_);
    layout->addStretch(1);
    return column;
}

// The member pointer lets both target rows share this code while each reads and writes its own
// session field. Slider and field are collected in targetSliders_ and targetFields_, so refresh()
// updates them without knowing which field each one shows.
QWidget* SuggestionCard::targetRow(const QString& title, double models::Session::*field,
                                   double lower, double upper, const QString& unit,
                                   const QString& help) {
    auto* rowWidget = new QWidget;
    rowWidget->setObjectName(title);
    rowWidget->setToolTip(help);
    QHBoxLayout* row = rowLayout(rowWidget, 6);
    row->addWidget(fixedLabel(title, kSuggestionTitleWidth));
    auto* slider = new SmoothSlider({[this, field] { return model_.session().*field; },
                                     [this, field](double value) {
                                         writeSuggestionInput(model_, field, value);
                                         refresh();
                                     }},
                                    lower, upper, 0.1, help);
    slider->setObjectName(title + QStringLiteral(" slider"));
    slider->setTitle(title);
    row->addWidget(slider, 1);
    // A typed value is clamped into the bounds; a non-finite one would pass a clamp and make the
    // session impossible to store, so it changes nothing.
    auto* number = new NumberField(title, 1,
                                   {[this, field] { return model_.session().*field; },
                                    [this, field, lower, upper](double value) {
                                        if (!std::isfinite(value)) return;
                                        // Worked clamp: typing -40 into the RMS field stores -30,
                                        // and typing 5 into the LUFS field stores 0.
                                        writeSuggestionInput(
                                            model_, field, std::min(std::max(value, lower), upper));
                                        refresh();
                                    }});
    number->setObjectName(title + QStringLiteral(" field"));
    number->setFixedWidth(64);
    number->setToolTip(help);
    row->addWidget(number);
    // An unwrapped unit label of fixed width keeps the field column from shifting between the
    // rows.
    QLabel* unitLabel = captionText(unit, QString());
    unitLabel->setWordWrap(false);
    unitLabel->setFixedWidth(kUnitWidth);
    row->addWidget(unitLabel);
    // Pushed in construction order, RMS before LUFS; refresh() walks both vectors.
    targetSliders_.push_back(slider);
    targetFields_.push_back(number);
    return rowWidget;
}

QWidget* SuggestionCard::rightColumn() {
    auto* column = new QWidget;
    column->setFixedWidth(210);
    QVBoxLayout* layout = columnLayout(column, 14);

    loudnessMode_ = new QWidget;
    QVBoxLayout* mode = columnLayout(loudnessMode_, 14);
    mode->addWidget(
        captionText(QStringLiteral("Lautheitsziel verwenden"), QStringLiteral("modeCaption")));
    // The picker's values are the loudness modes' raw strings, so chosen() hands back a string
    // that loudnessModeFromRawValue() turns back into a mode.
    modePicker_ = new SegmentedControl(
        QStringLiteral("Lautheitsziel"),
        {{QStringLiteral("RMS"), QString::fromUtf8(models::rawValue(models::LoudnessMode::rms))},
         {QStringLiteral("LUFS"),
          QString::fromUtf8(models::rawValue(models::LoudnessMode::lufs))}});
    modePicker_->setObjectName(QStringLiteral("loudnessModePicker"));
    modePicker_->setToolTip(QString::fromUtf8(tooltip::suggestion::kLoudnessMode));
    connect(modePicker_, &SegmentedControl::chosen, this, [this](const QString& value) {
        writeSuggestionInput(model_, &models::Session::loudnessMode,
                             models::loudnessModeFromRawValue(value.toStdString()));
        refresh();
    });
    mode->addWidget(modePicker_);
    layout->addWidget(loudnessMode_);

    preserveDynamics_ = new QCheckBox(QStringLiteral("Dynamik erhalten"));
    preserveDynamics_->setObjectName(QStringLiteral("preserveDynamics"));
    preserveDynamics_->setToolTip(QString::fromUtf8(tooltip::suggestion::kPreserveDynamics));
    // clicked fires only on a user click, not on the setChecked() in refresh(), so syncing the box
    // writes nothing back.
    connect(preserveDynamics_, &QCheckBox::clicked, this, [this](bool on) {
        writeSuggestionInput(model_, &models::Session::preserveDynamics, on);
        refresh();
    });
    layout->addWidget(preserveDynamics_);

    suggest_ = new ActionButton(QStringLiteral("Vorschlag berechnen"),
                                QStringLiteral("wand.and.stars"), true);
    suggest_->setObjectName(QStringLiteral("suggestButton"));
    // The button asks the model for a suggestion directly instead of writing an input, then
    // refreshes the card.
    connect(suggest_, &QPushButton::clicked, this, [this] {
        model_.suggest();
        refresh();
    });
    layout->addWidget(suggest_);
    layout->addStretch(1);
    return column;
}

// Reads all state from the model and writes nothing back, so the write lambdas can call it without
// causing a loop.
void SuggestionCard::refresh() {
    const models::Session& session = model_.session();
    const bool stemRole = model_.pluginStem();
    // The heading and which input groups are shown depend on the plug-in's Stem role, which is
    // read again on every refresh.
    frame_->setHeading(stemRole ? QStringLiteral("03  KLANG-VORSCHLAG FÜR DIESE SPUR")
                                : QStringLiteral("03  MASTERING-VORSCHLAG"));
    influence_->refresh();
    setTextIfDifferent(influenceValue_, wholePercent(session.influence));
    setVisibleIfDifferent(stemNote_, stemRole);
    setVisibleIfDifferent(targets_, !stemRole);
    setVisibleIfDifferent(loudnessMode_, !stemRole);
    for (SmoothSlider* slider : targetSliders_) slider->refresh();
    for (NumberField* field : targetFields_) field->refresh();
    modePicker_->setValue(QString::fromUtf8(models::rawValue(session.loudnessMode)));
    // The check state is set only when it differs, and with the box's signals blocked, so no
    // listener sees the sync as a change.
    if (preserveDynamics_->isChecked() != session.preserveDynamics) {
        const QSignalBlocker blocker(preserveDynamics_);
        preserveDynamics_->setChecked(session.preserveDynamics);
    }
    // Computing a suggestion needs a song in the session and no analysis running; otherwise the
    // button stays disabled.
    setEnabledIfDifferent(suggest_, session.song.has_value() && !model_.analyzing());
}

} // namespace kovix::view
