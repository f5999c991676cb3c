#include "FolderOperations.h"

#include "Cancellation.h"
#include "Descriptor.h"
#include "DomainError.h"
#include "FileOperations.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace kovix::platform {

namespace {

// Opened without blocking (a FIFO would wait for a writer), then judged by the descriptor.
bool isRegular(const Descriptor& fd, const std::string& failedOperation) {
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) throw posixError(errno, failedOperation);
    return S_ISREG(status.st_mode);
}

enum class Links { follow, refuse };

// A descriptor of the regular file, or -1 when the path names anything else (with
// Links::refuse, a symbolic link too). The name is judged first (a socket cannot even be
// opened), then the opened descriptor, in case the name was swapped in between.
Descriptor openRegularForReading(const std::filesystem::path& file, Links links,
                                 const std::string& failedOperation) {
    const bool follow = links == Links::follow;
    struct stat status {};
    if ((follow ? ::stat(file.c_str(), &status) : ::lstat(file.c_str(), &status)) != 0)
        throw posixError(errno, failedOperation);
    if (!S_ISREG(status.st_mode)) return Descriptor(-1);
    Descriptor fd(::open(file.c_str(),
                         O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW)));
    if (fd.get() < 0) throw posixError(errno, failedOperation);
    if (!isRegular(fd, failedOperation)) return Descriptor(-1);
    return fd;
}

Descriptor createNew(const std::filesystem::path& file, const std::string& failedOperation) {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) throw posixError(errno, failedOperation);
    return fd;
}

void closeChecked(Descriptor& fd, const std::string& failedOperation) {
    if (fd.close() != 0) throw posixError(errno, failedOperation);
}

std::string writeFailed(const std::filesystem::path& file, const std::filesystem::path& shownAs) {
    return "Die Datei " + quotedName(file, shownAs) + " konnte nicht geschrieben werden.";
}

// Where the next range of data starts at or after `offset`, and where it ends (the next hole,
// the end of the file at the latest); nullopt past the last data. Where the file system keeps
// no holes, the whole file is one range.
struct DataRange {
    off_t start, end;
};

std::optional<DataRange> nextData(int fd, off_t offset, const std::string& failedOperation) {
    const off_t start = ::lseek(fd, offset, SEEK_DATA);
    if (start < 0) {
        if (errno == ENXIO) return std::nullopt;
        throw posixError(errno, failedOperation);
    }
    const off_t end = ::lseek(fd, start, SEEK_HOLE);
    if (end < 0) throw posixError(errno, failedOperation);
    return DataRange{start, end};
}

std::size_t readAt(int fd, char* data, std::size_t size, off_t offset,
                   const std::string& failedOperation) {
    for (;;) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got >= 0) return std::size_t(got);
        if (errno != EINTR) throw posixError(errno, failedOperation);
    }
}

void writeAllAt(int fd, const char* data, std::size_t size, off_t offset,
                const std::string& failedOperation) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw posixError(errno, failedOperation);
        }
        data += written;
        size -= std::size_t(written);
        offset += written;
    }
}

std::string copyFailed(const std::filesystem::path& from) {
    return "Die Datei " + quotedName(from) + " konnte nicht kopiert werden.";
}

void syncFolder(const std::filesystem::path& folder) noexcept {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::optional<std::string> readRegularFile(const std::filesystem::path& file,
                                           std::size_t maxBytes) {
    const std::string failed = "Die Datei " + quotedName(file) + " konnte nicht gelesen werden.";
    Descriptor fd = openRegularForReading(file, Links::refuse, failed);
    if (fd.get() < 0) return std::nullopt;
    std::string text(maxBytes, '\0');
    std::size_t size = 0;
    while (size < maxBytes) {
        const std::size_t got =
            readAt(fd.get(), text.data() + size, maxBytes - size, off_t(size), failed);
        if (got == 0) break;
        size += got;
    }
    text.resize(size);
    return text;
}

std::optional<std::uint64_t> regularFileSize(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) throw copyError(errno, file);
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return std::uint64_t(status.st_size);
}

std::optional<std::uint64_t> availableSpace(const std::filesystem::path& folder) noexcept {
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0) return std::nullopt;
    return std::uint64_t(status.f_bavail) * status.f_frsize;
}

DomainError copyError(int errorNumber, const std::filesystem::path& from) {
    return posixError(errorNumber, copyFailed(from));
}

bool copyRegularFile(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::uint64_t maxBytes) {
    const std::string failed = copyFailed(from);
    Descriptor source = openRegularForReading(from, Links::follow, failed);
    if (source.get() < 0) return false;
    Descriptor target = createNew(to, failed);
    try {
        std::vector<char> block(1 << 20);
        off_t offset = 0;
        while (const auto range = nextData(source.get(), offset, failed)) {
            for (offset = range->start; offset < range->end;) {
                throwIfCancelled();
                const std::size_t wanted =
                    std::size_t(std::min<off_t>(off_t(block.size()), range->end - offset));
                const std::size_t got = readAt(source.get(), block.data(), wanted, offset, failed);
                if (got == 0) break; // the file shrank meanwhile
                if (std::uint64_t(offset) + got > maxBytes) throw copyError(EFBIG, from);
                writeAllAt(target.get(), block.data(), got, offset, failed);
                offset += off_t(got);
            }
            offset = std::max(offset, range->end);
        }
        // A hole at the end is no data: the size says where the file ends.
        struct stat status {};
        if (::fstat(source.get(), &status) != 0) throw posixError(errno, failed);
        if (std::uint64_t(status.st_size) > maxBytes) throw copyError(EFBIG, from);
        if (::ftruncate(target.get(), status.st_size) != 0) throw posixError(errno, failed);
        // Starts writing the copy to the disk without waiting, so that a later flushToDisk finds
        // most of it written while the next files were copied.
        ::sync_file_range(target.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        closeChecked(target, failed);
    } catch (...) {
        ::unlink(to.c_str());
        throw;
    }
    return true;
}

void writeNewFile(const std::filesystem::path& file, const std::string& text,
                  const std::filesystem::path& shownAs) {
    const std::string failed = writeFailed(file, shownAs);
    Descriptor fd = createNew(file, failed);
    try {
        writeAllAt(fd.get(), text.data(), text.size(), 0, failed);
        closeChecked(fd, failed);
    } catch (...) {
        ::unlink(file.c_str());
        throw;
    }
}

void flushToDisk(const std::filesystem::path& item, const std::filesystem::path& shownAs) {
    const std::string failed = writeFailed(item, shownAs);
    Descriptor fd(::open(item.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) throw posixError(errno, failed);
}

int systemRename(const char* from, const char* to, unsigned flags) noexcept {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

namespace {

bool refusedFlag(int error) noexcept {
    return error == EINVAL || error == ENOSYS;
}

// Puts `from` in place of the existing `to`: exchanged where the file system can, else moved
// aside, moved in, and moved back when moving in fails.
void replaceExisting(const std::filesystem::path& from, const std::filesystem::path& to,
                     const std::filesystem::path& aside, const RenameCall& rename,
                     const std::string& failed) {
    if (rename(from.c_str(), to.c_str(), RENAME_EXCHANGE) == 0) return;
    if (!refusedFlag(errno)) throw posixError(errno, failed);
    if (rename(to.c_str(), aside.c_str(), 0) != 0) throw posixError(errno, failed);
    if (rename(from.c_str(), to.c_str(), 0) != 0) {
        const int error = errno;
        rename(aside.c_str(), to.c_str(), 0);
        throw posixError(error, failed);
    }
    removeItem(aside);
}

} // namespace

void replaceFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::filesystem::path& aside, const RenameCall& rename) {
    const std::string failed = "Der Ordner " + quotedName(to) + " konnte nicht ersetzt werden.";
    if (rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) {
        // No item at `to`: the new folder simply took the name.
    } else if (errno == EEXIST) {
        replaceExisting(from, to, aside, rename, failed);
    } else if (refusedFlag(errno)) {
        // This file system takes no renameat2 flags (NFS, CIFS, many FUSE mounts): a plain
        // rename onto an existing package would fail with ENOTEMPTY, so look first.
        struct stat status {};
        if (::lstat(to.c_str(), &status) == 0)
            replaceExisting(from, to, aside, rename, failed);
        else if (errno != ENOENT)
            throw posixError(errno, failed);
        else if (rename(from.c_str(), to.c_str(), 0) != 0)
            throw posixError(errno, failed);
    } else {
        throw posixError(errno, failed);
    }
    syncFolder(to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path());
}

namespace {

// A real folder (no link) of this user that holds the marker as a regular file.
bool isOwnFolderWith(const std::filesystem::path& folder, const std::filesystem::path& marker) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid())
        return false;
    return ::lstat((folder / marker).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Puts the folder back under its name, unless something took that name meanwhile.
void moveBack(const std::filesystem::path& aside, const std::filesystem::path& item) noexcept {
    if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, item.c_str(), RENAME_NOREPLACE) != 0 &&
        refusedFlag(errno) && ::access(item.c_str(), F_OK) != 0)
        ::rename(aside.c_str(), item.c_str());
}

} // namespace

void finishInterruptedReplace(const std::filesystem::path& to,
                              const LeftAside& leftAside) noexcept {
    try {
        const auto item = chosenItem(to);
        const auto parent =
            item.parent_path().empty() ? std::filesystem::path(".") : item.parent_path();
        std::vector<std::filesystem::path> asides;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(parent, error), end; !error && entry != end;
             entry.increment(error))
            if (leftAside.named(entry->path().filename().native()) &&
                isOwnFolderWith(entry->path(), leftAside.marker))
                asides.push_back(entry->path());
        if (asides.empty()) return;
        struct stat status {};
        if (::lstat(item.c_str(), &status) != 0) {
            // The new folder never went in: the old one goes back.
            if (errno == ENOENT) moveBack(asides.front(), item);
        } else if (isOwnFolderWith(item, leftAside.marker)) {
            // The new folder went in; only the old one's removal was left.
            for (const auto& aside : asides) removeItem(aside);
        }
    } catch (...) {
        // Out of memory while listing: what is aside stays for the next time.
    }
}

} // namespace kovix::platform
