#include "DialogFilePanels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

namespace kovix::view {
namespace {

using workflow::PanelKind;

// The name a panel gives its file types, and the extension a saved file must carry.
struct KindLook {
    const char* typeName;
    const char* suffix; // save panels only; null: none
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
            return {"KOVIXMaster-Projekte", "koviproject"};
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

void DialogFilePanels::prepare(QFileDialog& dialog, const workflow::PanelRequest& request) const {
    installGermanQtTexts();
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The patterns are case-blind brackets ("*.[Ww][Aa][Vv]"): the name alone reads better.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDirectory(startFolder());
    if (!request.filters.isEmpty() && request.kind != PanelKind::project)
        dialog.setNameFilter(QString::fromUtf8(lookOf(request.kind).typeName) +
                             QStringLiteral(" (") + request.filters.join(QLatin1Char(' ')) +
                             QLatin1Char(')'));
}

QStringList DialogFilePanels::run(QFileDialog& dialog) const {
    if (hook_) hook_(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

std::vector<std::filesystem::path> DialogFilePanels::open(const workflow::PanelRequest& request) {
    QFileDialog dialog(window_, request.message);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.kind == PanelKind::project) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
    }
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : run(dialog)) chosen.push_back(pathOf(file));
    return chosen;
}

std::optional<std::filesystem::path> DialogFilePanels::save(const workflow::PanelRequest& request) {
    QFileDialog dialog(window_, request.message);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const KindLook look = lookOf(request.kind);
    // Appended to a typed name without any extension, before the dialog's overwrite question.
    if (look.suffix) dialog.setDefaultSuffix(QString::fromLatin1(look.suffix));
    if (!request.proposedName.isEmpty()) dialog.selectFile(request.proposedName);
    const QStringList files = run(dialog);
    if (files.isEmpty()) return std::nullopt;
    QString file = files.front();
    // A name with a dot of its own ("Album.2024") still gets the kind's extension, or nothing
    // would recognise the saved file.
    if (look.suffix) {
        const QString suffix = QLatin1Char('.') + QString::fromLatin1(look.suffix);
        if (!file.endsWith(suffix, Qt::CaseInsensitive)) file += suffix;
    }
    return pathOf(file);
}

} // namespace kovix::view
