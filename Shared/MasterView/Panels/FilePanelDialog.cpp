#include "FilePanelDialog.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

namespace kovix::view {

FilePanelDialog::FilePanelDialog(QWidget* parent, const QString& caption)
    : QFileDialog(parent, caption) {
    // Qt's own widgets, which the package handling below reaches into by their object names.
    setOption(QFileDialog::DontUseNativeDialog);
    nameEdit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    connect(this, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
        chosen_ = files;
    });
    // The list and the details view share one selection; each is watched for the activation
    // (a double click or Enter) that would enter a package.
    for (const QString& name : {QStringLiteral("listView"), QStringLiteral("treeView")}) {
        auto* view = findChild<QAbstractItemView*>(name);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        if (name == QLatin1String("listView"))
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
                nameSelectedPackage();
                labelPackageAsFile();
            });
    }
    // Runs after Qt's own slot on the same signal, which calls a package's folder "Öffnen".
    connect(nameEdit_, &QLineEdit::textChanged, this, &FilePanelDialog::labelPackageAsFile);
}

bool FilePanelDialog::isPackage(const QString& path) const {
    if (packageSuffix_.isEmpty() || path.isEmpty()) return false;
    const QString clean = QDir::cleanPath(path);
    return clean.endsWith(QLatin1Char('.') + packageSuffix_, Qt::CaseInsensitive) &&
           QFileInfo(clean).isDir();
}

void FilePanelDialog::accept() {
    if (acceptMode() == AcceptSave) {
        acceptSave();
        return;
    }
    const QStringList files = selectedFiles();
    if (files.size() == 1 && isPackage(files.front())) {
        chosen_ = {QDir::cleanPath(files.front())};
        QDialog::accept();
        return;
    }
    QFileDialog::accept(); // files are opened, folders entered
}

void FilePanelDialog::acceptSave() {
    const QString typed = selectedFiles().value(0);
    if (typed.isEmpty()) return;
    if (QFileInfo(typed).isDir() && !isPackage(typed)) {
        QFileDialog::accept(); // a folder's name: go into it
        return;
    }
    QString destination = QDir::cleanPath(typed);
    // A name with a dot of its own ("Album.2024") gets the extension too, or nothing would
    // recognise the saved file.
    if (!saveSuffix_.isEmpty()) {
        const QString suffix = QLatin1Char('.') + saveSuffix_;
        if (!destination.endsWith(suffix, Qt::CaseInsensitive)) destination += suffix;
    }
    if (QFileInfo::exists(destination) && !replaceConfirmed(destination)) return;
    chosen_ = {destination};
    QDialog::accept();
}

bool FilePanelDialog::replaceConfirmed(const QString& destination) {
    const QString question =
        QCoreApplication::translate("QFileDialog",
                                    "%1 already exists.\nDo you want to replace it?")
            .arg(QFileInfo(destination).fileName());
    return QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

bool FilePanelDialog::eventFilter(QObject* watched, QEvent* event) {
    QModelIndex index;
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
        if (view && view->viewport() == watched)
            index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (view && (key == Qt::Key_Return || key == Qt::Key_Enter)) index = view->currentIndex();
    }
    const QString path = index.data(QFileSystemModel::FilePathRole).toString();
    if (!isPackage(path)) return QFileDialog::eventFilter(watched, event);
    namePackage(path);
    accept();
    return true;
}

void FilePanelDialog::namePackage(const QString& path) {
    nameEdit_->setText(QFileInfo(QDir::cleanPath(path)).fileName());
}

// Qt names a chosen file in the name field but leaves a folder out; a package is named like a
// file, unless the user is typing there.
void FilePanelDialog::nameSelectedPackage() {
    const QModelIndexList rows =
        findChild<QAbstractItemView*>(QStringLiteral("listView"))->selectionModel()->selectedRows();
    if (rows.size() != 1 || nameEdit_->hasFocus()) return;
    const QString path = rows.front().data(QFileSystemModel::FilePathRole).toString();
    if (isPackage(path)) namePackage(path);
}

void FilePanelDialog::labelPackageAsFile() {
    if (acceptMode() != AcceptSave || !isPackage(selectedFiles().value(0))) return;
    QPushButton* save = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                            ->button(QDialogButtonBox::Save);
    save->setText(QCoreApplication::translate("QFileDialog", "&Save"));
    save->setEnabled(true);
}

} // namespace kovix::view
