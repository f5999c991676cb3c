// Project packages handed to the application by a launch or the desktop. Only a package opens
// this way; one that arrives while a job runs or a panel is open waits for the model to be free
// and the status says so. One waits at a time, the latest: the window shows one project.
#include "MasterModel.h"

#include "FileNameText.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace kovix::workflow {

namespace {

constexpr std::string_view packageExtension = ".koviproject";

// A package's name ends in its extension, in any case, as the project panels take it.
bool hasPackageName(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    return name.size() > packageExtension.size() &&
           std::equal(
               packageExtension.rbegin(), packageExtension.rend(), name.rbegin(),
               [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

QString quotedName(const std::filesystem::path& path) {
    return QStringLiteral("„%1“").arg(QString::fromStdString(models::fileNameText(path)));
}

} // namespace

void MasterModel::openHandedOverProject(const std::filesystem::path& package) {
    if (isPlugin()) return;
    if (!hasPackageName(package)) {
        setError(quotedName(package) +
                 QStringLiteral(" ist kein Projektpaket. Beim Start öffnet KOVIXMaster nur "
                                "Projektpakete (.koviproject); Songs bitte mit „Song laden“ "
                                "laden."));
        return;
    }
    if (busy_ || panelOpen_) {
        pendingProject_ = package;
        setStatus(quotedName(package) +
                  QStringLiteral(" wird geöffnet, sobald der laufende Vorgang beendet ist."));
        return;
    }
    openProjectURL(package);
}

void MasterModel::openPendingProject() {
    if (!pendingProject_ || busy_ || panelOpen_) return;
    openProjectURL(*std::exchange(pendingProject_, std::nullopt));
}

} // namespace kovix::workflow
