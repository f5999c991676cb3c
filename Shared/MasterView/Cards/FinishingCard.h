// Card 06: the master's stereo width and correlation, the 4x true-peak switch and, in the
// application, the WAV export options and the summary of the last export.
//
// Width and true peak write the session and run changed(); the export options go through the
// model's setExportOptions(). refresh() writes nothing. Main thread only; the model must outlive
// the card.
#pragma once

#include "ExportOptions.h"

#include <QWidget>

class QCheckBox;
class QLabel;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class CardFrame;
class SegmentedControl;
class SmoothSlider;
class StereoReadout;

class FinishingCard final : public QWidget {
    Q_OBJECT

public:
    explicit FinishingCard(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* leftColumn();
    QWidget* rightColumn();
    QWidget* summaryBlock();
    void writeWidth(double width);
    void writeExport(const models::ExportOptions& options);

    workflow::MasterModel& model_;
    CardFrame* frame_;
    SmoothSlider* width_ = nullptr;
    QLabel* widthValue_ = nullptr;
    StereoReadout* masterCorrelation_ = nullptr;
    StereoReadout* sumCorrelation_ = nullptr;
    QCheckBox* truePeak_ = nullptr;
    SegmentedControl* bits_ = nullptr;
    QCheckBox* dither_ = nullptr;
    QCheckBox* normalize_ = nullptr;
    QWidget* summary_ = nullptr;
    QLabel* summaryText_ = nullptr;
};

} // namespace kovix::view
