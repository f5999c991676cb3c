// The application's open and save panels: Qt's file dialogs, modal over the main window. A
// project package is a folder, so it is chosen as a folder; every other kind is a file chosen
// through the request's case-blind name patterns. Main thread only.
#pragma once

#include "FilePanels.h"

#include <QPointer>
#include <QWidget>

namespace kovix::app {

class DialogFilePanels final : public workflow::FilePanels {
public:
    // The window the dialogs are modal over; set once it exists.
    void setWindow(QWidget* window) { window_ = window; }

    std::vector<std::filesystem::path> open(const workflow::PanelRequest& request) override;
    std::optional<std::filesystem::path> save(const workflow::PanelRequest& request) override;

private:
    QPointer<QWidget> window_;
};

} // namespace kovix::app
