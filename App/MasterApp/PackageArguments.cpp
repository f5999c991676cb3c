#include "PackageArguments.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace kovix::app {

namespace {

bool isURI(const std::string& argument) {
    return QByteArray::fromStdString(argument.substr(0, 5)).toLower() == "file:" ||
           argument.find("://") != std::string::npos;
}

// The local path of a "file:" URI, percent-decoded to bytes; none for another scheme or host,
// or a path that is not absolute or holds a NUL, which no file system path does.
std::optional<std::filesystem::path> uriPath(const std::string& argument) {
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(argument), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    if (!url.host().isEmpty() && url.host() != QStringLiteral("localhost")) return std::nullopt;
    // Fully encoded, the path keeps sequences that are not UTF-8 as they were written.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
    return path.toStdString();
}

} // namespace

std::filesystem::path cleanedPath(const std::filesystem::path& absolute) {
    std::filesystem::path clean = absolute.lexically_normal();
    if (!clean.has_filename() && clean.has_relative_path()) clean = clean.parent_path();
    return clean;
}

LaunchArguments packageArguments(const std::vector<std::string>& arguments,
                                 const std::filesystem::path& workingFolder) {
    LaunchArguments named;
    for (const std::string& argument : arguments) {
        if (argument.empty()) continue;
        if (isURI(argument)) {
            if (const auto path = uriPath(argument))
                named.packages.push_back(cleanedPath(*path));
            else
                named.remote.push_back(argument);
            continue;
        }
        const std::filesystem::path path = workingFolder / argument;
        if (path.is_absolute()) named.packages.push_back(cleanedPath(path));
    }
    return named;
}

std::string remoteArgumentMessage(const std::string& argument) {
    return "KOVIXMaster öffnet nur Projektpakete auf diesem Rechner: „" + argument +
           "“ wird nicht geöffnet.";
}

} // namespace kovix::app
