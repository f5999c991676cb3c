#include "MasterViewController.h"

#include "DialogFilePanels.h"
#include "HostApplication.h"
#include "LentScheduler.h"
#include "MasterAudioUnit.h"
#include "MasterModel.h"
#include "MasterView.h"
#include "QtMainLoop.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <stdexcept>

namespace kovix::viewcontroller {

namespace {

// How long one idle() call may run Qt's events: short enough for the host's own loop.
constexpr int kIdleMilliseconds = 5;

// Qt sends its X requests when its loop next runs; the host looks at the embedded window as soon
// as instantiate returns, so the window must exist on the server with its size by then.
void syncWithDisplay() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

int loopLevel() {
    return QThread::currentThread()->loopLevel();
}

// Polls until Qt's event loops are back at the level the view was opened at.
void destroyOnceLoopsReturn(MasterViewController* controller, int level) {
    QTimer::singleShot(10, qApp, [controller, level] {
        if (loopLevel() > level) return destroyOnceLoopsReturn(controller, level);
        delete controller;
    });
}

} // namespace

MasterViewController::MasterViewController(std::shared_ptr<audiounit::MasterAudioUnit> unit,
                                           std::shared_ptr<plugin::LentScheduler> unitLoop,
                                           unsigned long parentWindow, HostControls host)
    : unit_(std::move(unit)), unitLoop_(std::move(unitLoop)) {
    if (!hostApplication()) throw std::runtime_error("no Qt application with widgets");
    openingLoopLevel_ = loopLevel();
    loop_ = std::make_shared<workflow::QtMainLoop>();
    gestures_ = std::make_unique<HostGestures>(*unit_->parameterTree(), host);
    loadView(parentWindow);
    installView();
    unitLoop_->lend(loop_);
}

void MasterViewController::close(MasterViewController* controller) {
    if (loopLevel() <= controller->openingLoopLevel_) {
        delete controller;
        return;
    }
    controller->detachFromHost();
    destroyOnceLoopsReturn(controller, controller->openingLoopLevel_);
}

void MasterViewController::detachFromHost() {
    unit_->finishGestures();
    gestures_.reset();
    for (QDialog* dialog : view_->findChildren<QDialog*>())
        if (dialog->isVisible()) dialog->reject();
    view_->hide();
}

MasterViewController::~MasterViewController() {
    unit_->finishGestures();
    gestures_.reset();
    // The view holds the model, so it goes first; the alert and the panels are its children.
    view_.reset();
    hostWindow_.reset();
    model_.reset();
    unitLoop_->lend(nullptr);
    loop_.reset();
}

// A native top-level widget whose X window becomes a child of the host's window.
void MasterViewController::loadView(unsigned long parentWindow) {
    hostWindow_.reset(QWindow::fromWinId(static_cast<WId>(parentWindow)));
    view_ = std::make_unique<QWidget>();
    view_->setAttribute(Qt::WA_NativeWindow);
    view_->resize(kViewWidth, kViewHeight);
    view_->winId();
    view_->windowHandle()->setParent(hostWindow_.get());
}

void MasterViewController::installView() {
    auto panels = std::make_shared<view::DialogFilePanels>();
    workflow::FileServices files;
    files.panels = panels;
    model_ = std::make_unique<workflow::MasterModel>(loop_, unit_, std::move(files));
    auto* layout = new QVBoxLayout(view_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new view::MasterView(*model_));
    panels->setWindow(view_.get());
    view_->show();
    syncWithDisplay();
}

unsigned long MasterViewController::window() const {
    return static_cast<unsigned long>(view_->winId());
}

void MasterViewController::idle() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, kIdleMilliseconds);
    // Outside an event loop Qt would keep objects deleted later until one runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kovix::viewcontroller
