/*
 * Builds the application's one model and window: a Qt main loop and the dialog file panels go into
 * the model, the view is built over the model, and the panels then learn the window. present()
 * raises that window and passes each package to the model in turn.
 */
#include "MasterApp.h"

#include "DialogFilePanels.h"
#include "FileServices.h"
#include "MasterModel.h"
#include "MasterView.h"
#include "QtMainLoop.h"

#include <QShortcut>

namespace kovix::app {

namespace {

workflow::FileServices applicationFiles(std::shared_ptr<view::DialogFilePanels> panels) {
    workflow::FileServices files;
    files.panels = std::move(panels);
    return files;
}

} // namespace

MasterApp::MasterApp() : MasterApp(std::make_shared<view::DialogFilePanels>()) {}

MasterApp::MasterApp(std::shared_ptr<view::DialogFilePanels> panels)
    : loop_(std::make_shared<workflow::QtMainLoop>()),
      model_(std::make_unique<workflow::MasterModel>(loop_, nullptr, applicationFiles(panels))),
      window_(std::make_unique<view::MasterView>(*model_)) {
    // The panels get the window only now, because the view needs the model and the model needs the
    // panels first.
    panels->setWindow(window_.get());
    window_->setWindowTitle(QStringLiteral("K.O.V.I.X. Master"));
    window_->resize(kWindowWidth, kWindowHeight);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window_.get());
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, window_.get(), &QWidget::close);
}

// The window goes before the model it shows, the model before its loop.
MasterApp::~MasterApp() {
    window_.reset();
    model_.reset();
}

void MasterApp::show() {
    window_->show();
}

void MasterApp::present(const PackagePaths& packages) {
    // A minimized window is restored before it is raised; an empty package list only brings the
    // window forward.
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
    for (const std::filesystem::path& package : packages) model_->openHandedOverProject(package);
}

} // namespace kovix::app
