// The row above the equalizer that says which channel the EQ and card 05 edit: a symbol
// ("waveform" for a stem, "sum" for the master sum), "Jetzt bearbeiten: " and the channel's name
// shortened in the middle, and in stem mode the "Master-Summe" button, primary while the sum is
// edited, which selects the sum again. refresh() copies the model and writes nothing; only the
// button's click writes. Main thread only; the model must outlive the banner.
#pragma once

#include <QWidget>

class QLabel;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class ActionButton;
class MiddleElidedLabel;

class ChannelBanner final : public QWidget {
    Q_OBJECT

public:
    explicit ChannelBanner(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    workflow::MasterModel& model_;
    QLabel* symbol_;
    MiddleElidedLabel* text_;
    ActionButton* masterSum_;
};

} // namespace kovix::view
