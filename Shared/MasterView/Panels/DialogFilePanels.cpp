#include "DialogFilePanels.h"

#include "FilePanelDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

namespace kovix::view {
namespace {

using workflow::PanelKind;

// The name a panel gives its file types, the extension a saved file must carry, and whether
// the kind is a package (a folder chosen as one item).
struct KindLook {
    const char* typeName;
    const char* suffix; // save panels and packages only; null: none
    bool package = false;
};

KindLook lookOf(PanelKind kind) {
    switch (kind) {
        case PanelKind::audio:
        case PanelKind::audioFiles:
            return {"Audiodateien", nullptr};
        case PanelKind::preset:
        case PanelKind::presetFile:
            return {"Preset-Dateien", "kovimaster"};
        case PanelKind::project:
        case PanelKind::projectSave:
            return {"KOVIXMaster-Projekte", "koviproject", true};
        case PanelKind::wav:
            return {"WAV-Dateien", "wav"};
    }
    return {"Dateien", nullptr};
}

// The user's music folder when there is one, else the home folder; never the working folder.
QString startFolder() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QDir(music).exists()) return music;
    return QDir::homePath();
}

std::filesystem::path pathOf(const QString& file) {
    return std::filesystem::path(file.toStdString());
}

} // namespace

bool installGermanQtTexts() {
    static const bool installed = [] {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QStringLiteral("qtbase_de"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete translator;
            return false;
        }
        return QCoreApplication::installTranslator(translator);
    }();
    return installed;
}

void DialogFilePanels::prepare(FilePanelDialog& dialog, const workflow::PanelRequest& request) const {
    installGermanQtTexts();
    // The patterns are case-blind brackets ("*.[Ww][Aa][Vv]"): the name alone reads better.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDirectory(startFolder());
    const KindLook look = lookOf(request.kind);
    if (look.package) dialog.setPackageSuffix(QString::fromLatin1(look.suffix));
    if (!request.filters.isEmpty())
        dialog.setNameFilter(QString::fromUtf8(look.typeName) + QStringLiteral(" (") +
                             request.filters.join(QLatin1Char(' ')) + QLatin1Char(')'));
}

QStringList DialogFilePanels::run(FilePanelDialog& dialog) const {
    if (hook_) hook_(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.chosen();
}

std::vector<std::filesystem::path> DialogFilePanels::open(const workflow::PanelRequest& request) {
    FilePanelDialog dialog(window_, request.message);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Folders are only passed through on the way to a file or a package.
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : run(dialog)) chosen.push_back(pathOf(file));
    return chosen;
}

std::optional<std::filesystem::path> DialogFilePanels::save(const workflow::PanelRequest& request) {
    FilePanelDialog dialog(window_, request.message);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (const char* suffix = lookOf(request.kind).suffix)
        dialog.setSaveSuffix(QString::fromLatin1(suffix));
    if (!request.proposedName.isEmpty()) dialog.selectFile(request.proposedName);
    const QStringList files = run(dialog);
    if (files.isEmpty()) return std::nullopt;
    return pathOf(files.front());
}

} // namespace kovix::view
