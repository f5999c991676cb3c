// Card 06: the master's stereo width and correlation, the 4x true-peak switch and, in the
// application, the WAV export options and the summary of the last export.
//
// Width and true peak write the session and run changed(). The export options only write the
// session: whenever a refresh finds session.export differing from the value it last showed
// (these controls, undo, a preset, a project, the host's state) the card calls storeMetadata()
// once, so the plug-in's saved document follows. refresh() otherwise writes nothing. Main thread
// only; the model must outlive the card.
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
    models::ExportOptions shownExport_;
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
