// Card 03: the inputs of the mastering suggestion (reference influence, the RMS and LUFS
// targets, which target steers, dynamics preservation) and the button that computes it. In the
// plug-in's Stem role the targets and the loudness mode give way to a note, since the track's
// level stays as it is.
//
// Every input writes through writeSuggestionInput(), continuously while a slider moves. Target
// fields commit on Return and on focus loss and clamp into their bounds; a non-finite entry
// changes nothing. refresh() copies the model into the controls and writes nothing. Main thread
// only; the model must outlive the card.
#pragma once

#include "Session.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class ActionButton;
class CardFrame;
class NumberField;
class SegmentedControl;
class SmoothSlider;

class SuggestionCard final : public QWidget {
    Q_OBJECT

public:
    explicit SuggestionCard(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* leftColumn();
    QWidget* rightColumn();
    QWidget* targetRow(const QString& title, double models::Session::*field, double lower,
                       double upper, const QString& unit, const QString& help);

    workflow::MasterModel& model_;
    CardFrame* frame_;
    SmoothSlider* influence_ = nullptr;
    QLabel* influenceValue_ = nullptr;
    QLabel* stemNote_ = nullptr;
    QWidget* targets_ = nullptr;
    std::vector<SmoothSlider*> targetSliders_;
    std::vector<NumberField*> targetFields_;
    QWidget* loudnessMode_ = nullptr;
    SegmentedControl* modePicker_ = nullptr;
    QCheckBox* preserveDynamics_ = nullptr;
    ActionButton* suggest_ = nullptr;
};

} // namespace kovix::view
