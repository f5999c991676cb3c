// Card 07: the preset library (choose, load, import), the name under which the current state is
// saved or exported, and in the application the WAV export.
//
// Choosing an entry only writes selectedPreset; "Laden" loads it. The name field writes
// presetName on every edit, so "Speichern" saves what is typed even while the field still has
// focus. refresh() lists the model's presets and shows its choice and name (the name only while
// the field is not being typed in) and writes nothing. Main thread only; the model must outlive
// the card.
#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class ActionButton;

class PresetCard final : public QWidget {
    Q_OBJECT

public:
    explicit PresetCard(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* presetRow();
    QWidget* nameRow();
    QWidget* exportRow();
    void listPresets();

    workflow::MasterModel& model_;
    QStringList listed_;
    QComboBox* picker_ = nullptr;
    ActionButton* load_ = nullptr;
    QLineEdit* name_ = nullptr;
};

} // namespace kovix::view
