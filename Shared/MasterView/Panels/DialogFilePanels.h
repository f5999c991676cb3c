// The application's and the plug-in view's open and save panels: Qt's own file dialog (the same
// look and German texts on every desktop), modal over the main window. Each panel offers the
// request's case-blind name patterns under a readable German name, starts in the user's music
// folder (else the home folder), and a save gets the kind's extension when the typed name lacks
// it ("Album" is saved as "Album.koviproject"). A project package, a folder, is one item in both
// project panels, as a file is (FilePanelDialog.h). Qt's German translation is loaded with the
// first panel, whatever the locale.
// Main thread only.
#pragma once

#include "FilePanels.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFileDialog;

namespace kovix::view {

class FilePanelDialog;

class DialogFilePanels final : public workflow::FilePanels {
public:
    // The window the dialogs are modal over; set once it exists.
    void setWindow(QWidget* window) { window_ = window; }

    std::vector<std::filesystem::path> open(const workflow::PanelRequest& request) override;
    std::optional<std::filesystem::path> save(const workflow::PanelRequest& request) override;

    // Called with each dialog just before it runs; tests answer it from here.
    void setDialogHook(std::function<void(QFileDialog&)> hook) { hook_ = std::move(hook); }

private:
    void prepare(FilePanelDialog& dialog, const workflow::PanelRequest& request) const;
    QStringList run(FilePanelDialog& dialog) const;

    QPointer<QWidget> window_;
    std::function<void(QFileDialog&)> hook_;
};

// Loads Qt's own German texts (qtbase_de) into the application once; false when they are not
// installed (the dialogs then stay English).
bool installGermanQtTexts();

} // namespace kovix::view
