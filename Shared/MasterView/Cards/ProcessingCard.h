// Card 05: gain, tone and compressor of the edited channel (the master sum, the selected stem, or
// in the plug-in's Stem role the track), its output meters, the meter and sound resets, the
// listening row and the notes on the limiter.
//
// Value rows clamp every write into their range (not-a-number gives the lower bound); time rows
// ignore non-finite values and move on a logarithmic slider. Number fields commit on Return and
// on focus loss. Each write goes through editSettings or editDynamics followed by changed().
// refresh() copies the model into the controls and writes nothing. Main thread only; the model
// must outlive the card.
#pragma once

#include "DynamicsSettings.h"
#include "Settings.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class CardFrame;
class LiveMeters;
class NumberField;
class PlaybackClock;
class SmoothSlider;

class ProcessingCard final : public QWidget {
    Q_OBJECT

public:
    explicit ProcessingCard(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* valueRow(const QString& title, float models::Settings::*key, float lower, float upper,
                      const QString& unit);
    QWidget* timeRow(const QString& title, double models::DynamicsSettings::*key, double lower,
                     double upper, const QString& help);
    QWidget* valueBlock();
    QWidget* timeBlock();
    QWidget* meterRow();
    QWidget* listeningRow();

    workflow::MasterModel& model_;
    CardFrame* frame_;
    std::vector<SmoothSlider*> sliders_;
    std::vector<NumberField*> fields_;
    QWidget* ceilingRow_ = nullptr;
    QLabel* ceilingNote_ = nullptr;
    LiveMeters* meters_ = nullptr;
    QCheckBox* matchLoudness_ = nullptr;
    PlaybackClock* clock_ = nullptr;
    QLabel* listeningNote_ = nullptr;
    QLabel* stemNote_ = nullptr;
    QLabel* footnote_ = nullptr;
    QLabel* limiterNote_ = nullptr;
};

} // namespace kovix::view
