/*
 * Works on plain paths with POSIX and Qt file calls and keeps no state between calls. Names are
 * cleaned into file names and the folder is listed in display order. A file is read with a size
 * bound and decoded through the session JSON model. A session is encoded and written through
 * QSaveFile. Every failure is thrown with a German message that names only the file, not its whole
 * path.
 */
#include "PresetFiles.h"

#include "Descriptor.h"
#include "DomainError.h"
#include "MasterError.h"
#include "SessionJson.h"

#include <QCollator>
#include <QLocale>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <string>

namespace kovix::workflow::presets {

namespace {

constexpr std::size_t maximumNameLength = 100;
constexpr std::size_t maximumFileNameBytes = 255;

std::string quoted(const std::filesystem::path& file) {
    return "„" + file.filename().string() + "“";
}

} // namespace

std::optional<QString> cleanedName(const QString& name) {
    QString cleaned = name.trimmed();
    if (cleaned.isEmpty()) return std::nullopt;
    // Separators are replaced so a name cannot form a path: "a/b:c" becomes "a-b-c".
    for (const QChar c : {QChar('/'), QChar(':'), QChar('\\')}) cleaned.replace(c, QChar('-'));
    // Counted in characters (code points), so a cut never splits one.
    std::u32string characters = cleaned.toStdU32String();
    if (characters.size() > maximumNameLength) characters.resize(maximumNameLength);
    // ".kovimaster" has 11 bytes, which leaves 244 bytes for the name.
    const std::size_t room = maximumFileNameBytes - std::string(extension).size();
    // The last character is removed until the UTF-8 form fits. For example, 100 three-byte
    // characters (300 bytes) are cut to 81 characters (243 bytes).
    while (!characters.empty() &&
           static_cast<std::size_t>(QString::fromStdU32String(characters).toUtf8().size()) > room)
        characters.pop_back();
    return QString::fromStdU32String(characters);
}

std::vector<std::filesystem::path> list(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> found;
    // increment(error) sets error instead of throwing, and the loop ends at the first one.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().extension() == extension) found.push_back(entry->path());
    // A missing folder throws here as well.
    if (error)
        throw platform::posixError(
            error.value(), "Der Preset-Ordner " + quoted(folder) + " konnte nicht gelesen werden.");
    // The user's language orders the names; the bare "C" locale would compare bytes, and
    // neither digit runs by value nor letters case-blind.
    QLocale language = QLocale::system();
    if (language.language() == QLocale::C) language = QLocale(QLocale::English);
    QCollator collator(language);
    // Numeric mode puts "Preset 2" before "Preset 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
        return collator.compare(QString::fromStdString(a.filename().string()),
                                QString::fromStdString(b.filename().string())) < 0;
    });
    return found;
}

models::Session read(const std::filesystem::path& file) {
    const std::string operation = "Die Datei " + quoted(file) + " konnte nicht gelesen werden.";
    // Non-blocking, so a FIFO cannot hang the open; then only a regular file is read.
    const platform::Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (descriptor.get() < 0) throw platform::posixError(errno, operation);
    struct stat info {};
    if (::fstat(descriptor.get(), &info) != 0) throw platform::posixError(errno, operation);
    // Directories, FIFOs and devices are rejected after the open, before any read.
    if (!S_ISREG(info.st_mode)) throw models::MasterError(models::MasterError::Kind::invalidPreset);
    // The buffer is one byte larger than the limit. A file of 1,999,999 bytes ends with filled
    // below the buffer size and is accepted, while anything larger fills the buffer and is
    // rejected.
    std::string data(maximumBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < data.size()) {
        const ssize_t got = ::read(descriptor.get(), data.data() + filled, data.size() - filled);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw platform::posixError(errno, operation);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > maximumBytes) throw models::MasterError(models::MasterError::Kind::invalidPreset);
    data.resize(filled);
    // validated() can throw as well, so a decodable but invalid session also fails.
    return models::decodeSession(data).validated();
}

void write(const std::filesystem::path& file, const models::Session& session) {
    const std::string json = models::encodeSession(session);
    QSaveFile out(QString::fromStdString(file.string()));
    // errno is reset so a stale value from earlier calls is not reported. EIO stands in when Qt
    // set no errno.
    errno = 0;
    // Evaluation stops at the first failure, so commit is skipped. QSaveFile then discards the
    // temporary file and leaves any existing file unchanged.
    const bool written = out.open(QIODevice::WriteOnly) &&
                         out.write(json.data(), static_cast<qint64>(json.size())) ==
                             static_cast<qint64>(json.size()) &&
                         out.commit();
    if (!written)
        throw platform::posixError(errno != 0 ? errno : EIO,
                                   "Die Datei " + quoted(file) + " konnte nicht gesichert werden.");
}

} // namespace kovix::workflow::presets
