#include "PackageArguments.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace kovix::app {

namespace {

// The local path of a "file:" URI, percent-decoded to bytes; none for another host or a path
// with a NUL, which no file system path holds.
std::optional<std::filesystem::path> uriPath(const std::string& argument) {
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(argument), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    if (!url.host().isEmpty() && url.host() != QStringLiteral("localhost")) return std::nullopt;
    // Fully encoded, the path keeps sequences that are not UTF-8 as they were written.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.contains('\0')) return std::nullopt;
    return path.toStdString();
}

} // namespace

std::filesystem::path cleanedPath(const std::filesystem::path& absolute) {
    std::filesystem::path clean = absolute.lexically_normal();
    if (!clean.has_filename() && clean.has_relative_path()) clean = clean.parent_path();
    return clean;
}

PackagePaths packageArguments(const std::vector<std::string>& arguments,
                              const std::filesystem::path& workingFolder) {
    PackagePaths paths;
    for (const std::string& argument : arguments) {
        if (argument.empty()) continue;
        std::optional<std::filesystem::path> path;
        if (QByteArray::fromStdString(argument.substr(0, 5)).toLower() == "file:") {
            path = uriPath(argument);
        } else {
            // The scheme is ASCII, so a lossy reading of the rest does not matter here.
            const QUrl maybeRemote(QString::fromStdString(argument));
            if (maybeRemote.isValid() && maybeRemote.scheme().size() > 1) continue; // http:, smb:
            path = workingFolder / argument;
        }
        if (path && path->is_absolute()) paths.push_back(cleanedPath(*path));
    }
    return paths;
}

} // namespace kovix::app
