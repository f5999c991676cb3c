#include "ErrorAlert.h"

#include "MasterModel.h"
#include "RefreshBridge.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace kovix::view {

ErrorAlert::ErrorAlert(workflow::MasterModel& model, QWidget& window)
    : QObject(&window), model_(model), box_(new QMessageBox(&window)) {
    box_->setObjectName(QStringLiteral("errorAlert"));
    box_->setWindowTitle(QStringLiteral("Hinweis"));
    box_->setText(QStringLiteral("Hinweis"));
    box_->setIcon(QMessageBox::NoIcon);
    box_->setTextFormat(Qt::PlainText);
    // The one button is also the escape button, so Escape and the window manager's close end
    // the box the same way OK does.
    box_->setStandardButtons(QMessageBox::Ok);
    box_->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box_->setWindowModality(Qt::WindowModal);
    connect(box_, &QDialog::finished, this, [this] {
        if (model_.error()) model_.clearError();
    });

    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watch(&model_, &workflow::MasterModel::errorChanged);
    refresh();
}

void ErrorAlert::refresh() {
    const auto& error = model_.error();
    if (!error) {
        if (box_->isVisible()) box_->done(QMessageBox::Ok);
        return;
    }
    box_->setInformativeText(*error);
    if (!box_->isVisible()) box_->open();
}

} // namespace kovix::view
