// Qt's own file dialog (never the desktop's) as one panel, with two things Qt lacks.
//
// A package, a folder whose name ends in the package extension, is one item, as a file is:
// choosing it (a click, a double click, Enter, or its name typed with or without the extension)
// names it in the save panel and opens it in the open panel; Qt's dialog would go into the
// folder instead. Other folders are still entered.
//
// A saved name always carries the save extension ("Album" and "Album.2024" become
// "Album.koviproject" and "Album.2024.koviproject"), and a destination that exists, file or
// package, is replaced only after Qt's own question to replace a file, in its own words.
//
// Main thread only, as every widget.
#pragma once

#include <QFileDialog>
#include <QStringList>

class QLineEdit;

namespace kovix::view {

class FilePanelDialog final : public QFileDialog {
    Q_OBJECT

public:
    FilePanelDialog(QWidget* parent, const QString& caption);

    // The extension (without its dot) of the folders that are packages; empty: none are.
    void setPackageSuffix(const QString& suffix) { packageSuffix_ = suffix; }
    // The extension (without its dot) a saved name is given when it lacks it; empty: none.
    void setSaveSuffix(const QString& suffix) { saveSuffix_ = suffix; }

    // What the user chose once exec() has accepted: the files to open, or the one destination.
    const QStringList& chosen() const { return chosen_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isPackage(const QString& path) const;
    void acceptSave();
    bool replaceConfirmed(const QString& destination);
    void namePackage(const QString& path);
    void nameSelectedPackage();
    void labelPackageAsFile();

    QLineEdit* nameEdit_ = nullptr;
    QString packageSuffix_;
    QString saveSuffix_;
    QStringList chosen_;
};

} // namespace kovix::view
