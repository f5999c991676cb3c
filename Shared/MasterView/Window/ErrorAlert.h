// The window's one error display: a window-modal box "Hinweis" (AlertBox) with the model's
// `error` and one "OK", opened with open() (no nested event loop). It follows the model: a new
// error while it is shown replaces the text in place, and `error` cleared elsewhere closes it.
// However the user closes it (OK, Escape, the window manager), the model's `error` becomes none.
// Main thread only; the model must outlive the alert.
#pragma once

#include <QObject>

class QWidget;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class AlertBox;

class ErrorAlert final : public QObject {
    Q_OBJECT

public:
    // The box is a child of `window`, whose top level it blocks while shown.
    ErrorAlert(workflow::MasterModel& model, QWidget& window);

    void refresh();

private:
    workflow::MasterModel& model_;
    AlertBox* box_;
};

} // namespace kovix::view
