/*
 * Builds card 07 from three rows: preset choice with load and import, the preset name with save
 * and export, and a note with the WAV export button in the application. Each button calls one
 * model action and then refresh(). refresh() rebuilds the picker only when the model's preset list
 * differs from the copy in listed_, then selects the model's chosen preset and mirrors its name.
 * The refresh bridge is handed refresh() as its callback.
 */
#include "PresetCard.h"

#include "ActionButton.h"
#include "CardFrame.h"
#include "CardParts.h"
#include "KitStyle.h"
#include "MasterModel.h"
#include "RefreshBridge.h"
#include "Tooltips.h"
#include "WheelPassThrough.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <filesystem>

namespace kovix::view {

PresetCard::PresetCard(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* frame = new CardFrame(
        model_.isPlugin() ? QStringLiteral("07  PRESETS · DIE DAW SPEICHERT DEN ARBEITSSTAND")
                          : QStringLiteral("07  PRESETS & EXPORT"));
    rowLayout(this, 0)->addWidget(frame);
    auto* content = new QWidget;
    QVBoxLayout* column = columnLayout(content, 12);
    column->addWidget(presetRow());
    column->addSpacing(8);
    column->addWidget(nameRow());
    column->addSpacing(12);
    column->addWidget(exportRow());
    frame->setContent(content);

    // The picker, load button and name field must exist before this first refresh(), which uses
    // them without null checks.
    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watchAllSignals(model_);
    refresh();
}

QWidget* PresetCard::presetRow() {
    auto* rowWidget = new QWidget;
    QHBoxLayout* row = rowLayout(rowWidget, 12);
    row->addWidget(fixedLabel(QStringLiteral("Preset"), 72, 13));
    picker_ = new QComboBox;
    picker_->setObjectName(QStringLiteral("presetPicker"));
    picker_->setAccessibleName(QStringLiteral("Preset"));
    picker_->setToolTip(QString::fromUtf8(tooltip::presets::kPresetPicker));
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    passWheelOn(*picker_);
    setFieldLook(*picker_, ActionButton::kHeight);
    // activated fires only on a user's choice, not when refresh() sets the index. The
    // placeholder's data is an empty string, so choosing it clears the selection and refresh()
    // disables "Laden".
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        model_.setSelectedPreset(picker_->itemData(index).toString());
        refresh();
    });
    row->addWidget(picker_, 1);
    load_ = new ActionButton(QStringLiteral("Laden"), QStringLiteral("folder"));
    load_->setObjectName(QStringLiteral("loadPresetButton"));
    connect(load_, &QPushButton::clicked, this, [this] {
        const QString chosen = model_.selectedPreset();
        // An empty selection is skipped here as well as by the disabled button. The stored path is
        // passed on as a filesystem path built from the string's UTF-8 bytes.
        if (!chosen.isEmpty()) model_.loadPreset(std::filesystem::path(chosen.toStdString()));
        refresh();
    });
    row->addWidget(load_);
    auto* import =
        new ActionButton(QStringLiteral("Importieren"), QStringLiteral("square.and.arrow.down"));
    import->setObjectName(QStringLiteral("importPresetButton"));
    connect(import, &QPushButton::clicked, this, [this] {
        model_.importPreset();
        refresh();
    });
    row->addWidget(import);
    return rowWidget;
}

QWidget* PresetCard::nameRow() {
    auto* rowWidget = new QWidget;
    QHBoxLayout* row = rowLayout(rowWidget, 12);
    row->addWidget(fixedLabel(QStringLiteral("Name"), 72, 13));
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("presetName"));
    name_->setPlaceholderText(QStringLiteral("Preset-Name"));
    name_->setAccessibleName(QStringLiteral("Preset-Name"));
    name_->setToolTip(QString::fromUtf8(tooltip::presets::kPresetName));
    setFieldLook(*name_, ActionButton::kHeight);
    // textEdited fires only on typing, not when refresh() calls setText, so mirroring the model's
    // name never writes it back.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setPresetName(text); });
    row->addWidget(name_, 1);
    auto* save = new ActionButton(QStringLiteral("Speichern"),
                                  QStringLiteral("square.and.arrow.down.fill"), true);
    save->setObjectName(QStringLiteral("savePresetButton"));
    connect(save, &QPushButton::clicked, this, [this] {
        model_.savePreset();
        refresh();
    });
    row->addWidget(save);
    auto* exportPreset =
        new ActionButton(QStringLiteral("Exportieren"), QStringLiteral("square.and.arrow.up"));
    exportPreset->setObjectName(QStringLiteral("exportPresetButton"));
    connect(exportPreset, &QPushButton::clicked, this, [this] {
        model_.exportPreset();
        refresh();
    });
    row->addWidget(exportPreset);
    return rowWidget;
}

QWidget* PresetCard::exportRow() {
    auto* rowWidget = new QWidget;
    QHBoxLayout* row = rowLayout(rowWidget, 6);
    QLabel* note = captionText(
        model_.isPlugin()
            ? QStringLiteral(
                  "Presets: wiederverwendbare Klang-Einstellungen. Die DAW speichert die "
                  "ganze Plugin-Instanz einschließlich Betriebsart mit dem Projekt. "
                  "Keine Audiodateien im Preset.")
            : QStringLiteral("Presets enthalten Einstellungen sowie Song- und Referenzprofil; "
                             "keine Audiodateien."),
        QStringLiteral("presetNote"));
    row->addWidget(note, 1);
    // Only the application offers a WAV export. The plugin row keeps just the note.
    if (!model_.isPlugin()) {
        auto* exportWav =
            new ActionButton(QStringLiteral("WAV exportieren"), QStringLiteral("waveform"), true);
        exportWav->setObjectName(QStringLiteral("exportWavButton"));
        connect(exportWav, &QPushButton::clicked, this, [this] {
            model_.exportWAV();
            refresh();
        });
        row->addWidget(exportWav);
    }
    return rowWidget;
}

void PresetCard::listPresets() {
    // Signals are blocked so that clearing and refilling does not announce index changes while the
    // list is rebuilt.
    const QSignalBlocker blocker(picker_);
    picker_->clear();
    // Item 0 is always the placeholder with empty data, the index refresh() falls back to.
    picker_->addItem(QStringLiteral("Preset auswählen …"), QString());
    // Each entry shows the file name without its last suffix and keeps the full path as data:
    // "/a/Warm.v2.preset" shows "Warm.v2".
    for (const QString& path : listed_) picker_->addItem(QFileInfo(path).completeBaseName(), path);
}

void PresetCard::refresh() {
    // The count test covers the first refresh. With no presets, listed_ and the model's list are
    // both empty, yet the placeholder must still be added.
    if (listed_ != model_.presets() || picker_->count() == 0) {
        listed_ = model_.presets();
        listPresets();
    }
    // findData gives -1 for a selection that is not listed, and the max turns it into the
    // placeholder at 0.
    const int chosen = std::max(0, picker_->findData(model_.selectedPreset()));
    if (picker_->currentIndex() != chosen) {
        const QSignalBlocker blocker(picker_);
        picker_->setCurrentIndex(chosen);
    }
    setEnabledIfDifferent(load_, !model_.selectedPreset().isEmpty());
    // While the field has focus its text is left alone, so a refresh caused by the model's own
    // name update cannot move the cursor or replace what is being typed.
    if (!name_->hasFocus() && name_->text() != model_.presetName())
        name_->setText(model_.presetName());
}

} // namespace kovix::view
