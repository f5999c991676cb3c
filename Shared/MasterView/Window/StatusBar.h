// The window's bottom row: the job's progress bar while `busy`, a dot (orange while a live
// analysis runs, else `accent`), the model's status text cut after two lines, and the version.
// refresh() copies the model into the row and writes nothing; the model's changes reach it folded
// into one refresh per event-loop turn. Main thread only; the model must outlive the bar.
#pragma once

#include <QWidget>

class QProgressBar;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class StatusDot;
class TwoLineText;

class StatusBar final : public QWidget {
    Q_OBJECT

public:
    explicit StatusBar(workflow::MasterModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    workflow::MasterModel& model_;
    QProgressBar* progress_;
    StatusDot* dot_;
    TwoLineText* text_;
};

} // namespace kovix::view
