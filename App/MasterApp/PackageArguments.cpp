#include "PackageArguments.h"

#include <QDir>

namespace kovix::app {

QList<QUrl> packageArguments(const QStringList& arguments, const QString& workingFolder) {
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid() && url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile()))
                urls << QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
            continue;
        }
        const QUrl maybeRemote(argument);
        if (maybeRemote.isValid() && maybeRemote.scheme().size() > 1) continue; // http:, smb:, …
        urls << QUrl::fromLocalFile(
            QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument)));
    }
    return urls;
}

} // namespace kovix::app
