#include "DialogFilePanels.h"

#include <QFileDialog>

namespace kovix::app {
namespace {

// "Dateien (*.[Ww][Aa][Vv] *.[Mm][Pp]3)"; empty patterns: every file.
QString nameFilter(const workflow::PanelRequest& request) {
    if (request.filters.isEmpty()) return {};
    return QStringLiteral("Dateien (") + request.filters.join(QLatin1Char(' ')) + QLatin1Char(')');
}

std::filesystem::path pathOf(const QString& file) {
    return std::filesystem::path(file.toStdString());
}

} // namespace

std::vector<std::filesystem::path> DialogFilePanels::open(const workflow::PanelRequest& request) {
    std::vector<std::filesystem::path> chosen;
    if (request.kind == workflow::PanelKind::project) {
        const QString folder = QFileDialog::getExistingDirectory(window_, request.message);
        if (!folder.isEmpty()) chosen.push_back(pathOf(folder));
        return chosen;
    }
    if (request.multiple) {
        for (const QString& file :
             QFileDialog::getOpenFileNames(window_, request.message, {}, nameFilter(request)))
            chosen.push_back(pathOf(file));
        return chosen;
    }
    const QString file =
        QFileDialog::getOpenFileName(window_, request.message, {}, nameFilter(request));
    if (!file.isEmpty()) chosen.push_back(pathOf(file));
    return chosen;
}

std::optional<std::filesystem::path> DialogFilePanels::save(const workflow::PanelRequest& request) {
    const QString file = QFileDialog::getSaveFileName(window_, request.message,
                                                      request.proposedName, nameFilter(request));
    if (file.isEmpty()) return std::nullopt;
    return pathOf(file);
}

} // namespace kovix::app
