/*
 * Keeps one window-modal AlertBox matched to the model's error. refresh() opens or updates the box
 * while an error exists and closes it otherwise. Any way of finishing the box clears the error.
 */
#include "ErrorAlert.h"

#include "AlertBox.h"
#include "MasterModel.h"
#include "RefreshBridge.h"

namespace kovix::view {

ErrorAlert::ErrorAlert(workflow::MasterModel& model, QWidget& window)
    : QObject(&window), model_(model), box_(new AlertBox(&window)) {
    box_->setObjectName(QStringLiteral("errorAlert"));
    box_->setWindowModality(Qt::WindowModal);
    connect(box_, &QDialog::finished, this, [this] {
        // Clears only when an error remains, so the close that refresh() itself triggers writes
        // nothing.
        if (model_.error()) model_.clearError();
    });

    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watch(&model_, &workflow::MasterModel::errorChanged);
    refresh();
}

void ErrorAlert::refresh() {
    const auto& error = model_.error();
    if (!error) {
        // accept() emits finished, whose handler finds no error and leaves the model alone.
        if (box_->isVisible()) box_->accept();
        return;
    }
    box_->setMessage(*error);
    // An already visible box only gets the new text and is not reopened.
    if (!box_->isVisible()) box_->open();
}

} // namespace kovix::view
