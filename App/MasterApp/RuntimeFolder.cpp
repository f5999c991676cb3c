#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace kovix::app {

namespace {

enum class Access { usable, opened, foreign };

// Whether `folder` is a folder of this user's: usable when closed to others, opened when others
// may enter it, foreign when it is missing, no folder or someone else's.
Access accessOf(const QString& folder) {
    struct stat status {};
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) ||
        ::stat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid())
        return Access::foreign;
    return (status.st_mode & 077) == 0 ? Access::usable : Access::opened;
}

QString ownCacheFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache) || !QDir().mkpath(cache)) return {};
    const QString folder = cache + QStringLiteral("/kovixmaster");
    const QByteArray encoded = QFile::encodeName(folder);
    ::mkdir(encoded.constData(), 0700); // an existing one is judged below
    switch (accessOf(folder)) {
        case Access::usable:
            return folder;
        case Access::opened: // the user's own, left open by some other tool
            return ::chmod(encoded.constData(), 0700) == 0 ? folder : QString();
        case Access::foreign:
            return {};
    }
    return {};
}

} // namespace

QString privateRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (accessOf(runtime) == Access::usable) return runtime;
    return ownCacheFolder();
}

} // namespace kovix::app
