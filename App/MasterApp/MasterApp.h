// The application: one workflow model without an effect unit for the program's whole life, on
// Qt's main loop, with Qt's file dialogs and the real audio output, and one window "K.O.V.I.X.
// Master" showing the main view over it, opening at 1040 × 880 and never smaller than the view's
// 940 × 720. The window keeps the window manager's decorations and has no menu bar, so there is no
// New command; Ctrl+Q closes it, which ends the program: a running job is cancelled. Main thread
// only.
#pragma once

#include "PackageArguments.h"

#include <QObject>

#include <memory>

namespace kovix::workflow {
class MainLoop;
class MasterModel;
} // namespace kovix::workflow

namespace kovix::view {
class DialogFilePanels;
class MasterView;
} // namespace kovix::view

namespace kovix::app {

class MasterApp final : public QObject {
    Q_OBJECT

public:
    static constexpr int kWindowWidth = 1040;
    static constexpr int kWindowHeight = 880;

    // Needs the QApplication; shows nothing yet.
    MasterApp();
    ~MasterApp() override;

    workflow::MasterModel& model() const noexcept { return *model_; }
    view::MasterView& window() const noexcept { return *window_; }

    // Shows the window at its opening size.
    void show();
    // Brings the window to the front and hands the model the project packages a launch names
    // (MasterModel::openHandedOverProject: a package that arrives while a job runs opens after
    // it, an argument that is no package gets an alert).
    void present(const PackagePaths& packages);

private:
    explicit MasterApp(std::shared_ptr<view::DialogFilePanels> panels);

    std::shared_ptr<workflow::MainLoop> loop_;
    std::unique_ptr<workflow::MasterModel> model_;
    std::unique_ptr<view::MasterView> window_;
};

} // namespace kovix::app
