// The main window's content in both deliverables: the header, the transport bar, a divider, the
// scrolling card column, a divider and the status bar, on the window's background, with the error
// alert. It asks for at least 940 × 720; in a larger window the content stays at the top left
// and the cards stretch to the width. The view keeps no state of its own: each part refreshes
// itself from the model, and only user actions call the model. With KOVIX_VIEW_TRACE set, it
// writes a trace of what it shows (Window/ViewTrace.h). Main thread only; the model must outlive
// the view.
#pragma once

#include <QWidget>

class QScrollArea;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class CardColumn;

class MasterView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 940;
    static constexpr int kMinimumHeight = 720;

    explicit MasterView(workflow::MasterModel& model, QWidget* parent = nullptr);

    // The scrolling card column (the scroll area's content widget).
    CardColumn& column() const noexcept { return *column_; }

private:
    CardColumn* column_;
};

} // namespace kovix::view
