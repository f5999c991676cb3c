#include "FolderOperations.h"

#include "Cancellation.h"
#include "DomainError.h"
#include "FileOperations.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace kovix::platform {

namespace {

// Closes on every exit.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return fd_; }
    // Closes now and reports the result: a delayed write error shows up here.
    int close() noexcept {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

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

std::size_t readSome(int fd, char* data, std::size_t size, const std::string& failedOperation) {
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        if (got >= 0) return std::size_t(got);
        if (errno != EINTR) throw posixError(errno, failedOperation);
    }
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& failedOperation) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw posixError(errno, failedOperation);
        }
        data += written;
        size -= std::size_t(written);
    }
}

Descriptor createNew(const std::filesystem::path& file, const std::string& failedOperation) {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) throw posixError(errno, failedOperation);
    return fd;
}

void finish(Descriptor& fd, bool durable, const std::string& failedOperation) {
    if (durable && ::fsync(fd.get()) != 0) throw posixError(errno, failedOperation);
    if (fd.close() != 0) throw posixError(errno, failedOperation);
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
        const std::size_t got = readSome(fd.get(), text.data() + size, maxBytes - size, failed);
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
                     bool durable, std::uint64_t maxBytes) {
    const std::string failed = copyFailed(from);
    Descriptor source = openRegularForReading(from, Links::follow, failed);
    if (source.get() < 0) return false;
    Descriptor target = createNew(to, failed);
    try {
        std::vector<char> block(1 << 20);
        std::uint64_t copied = 0;
        for (;;) {
            throwIfCancelled();
            const std::size_t got = readSome(source.get(), block.data(), block.size(), failed);
            if (got == 0) break;
            copied += got;
            if (copied > maxBytes) throw copyError(EFBIG, from);
            writeAll(target.get(), block.data(), got, failed);
        }
        finish(target, durable, failed);
    } catch (...) {
        ::unlink(to.c_str());
        throw;
    }
    return true;
}

void writeDurableFile(const std::filesystem::path& file, const std::string& text,
                      const std::filesystem::path& shownAs) {
    const std::string failed =
        "Die Datei " + quotedName(file, shownAs) + " konnte nicht geschrieben werden.";
    Descriptor fd = createNew(file, failed);
    try {
        writeAll(fd.get(), text.data(), text.size(), failed);
        finish(fd, true, failed);
    } catch (...) {
        ::unlink(file.c_str());
        throw;
    }
}

int systemRename(const char* from, const char* to, unsigned flags) noexcept {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

namespace {

bool refusedFlag(int error) noexcept {
    return error == EINVAL || error == ENOSYS;
}

// Where the old `to` waits while the new folder moves in: a hidden name beside it that the
// next finishInterruptedReplace of `to` can find.
std::filesystem::path movedAside(const std::filesystem::path& to) {
    const auto item = chosenItem(to);
    return item.parent_path() / ("." + item.filename().string() + "-old");
}

// Puts `from` in place of the existing `to`: exchanged where the file system can, else moved
// aside, moved in, and moved back when moving in fails.
void replaceExisting(const std::filesystem::path& from, const std::filesystem::path& to,
                     const RenameCall& rename, const std::string& failed) {
    if (rename(from.c_str(), to.c_str(), RENAME_EXCHANGE) == 0) return;
    if (!refusedFlag(errno)) throw posixError(errno, failed);
    const std::filesystem::path aside = movedAside(to);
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
                   const RenameCall& rename) {
    const std::string failed = "Der Ordner " + quotedName(to) + " konnte nicht ersetzt werden.";
    if (rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) {
        // No item at `to`: the new folder simply took the name.
    } else if (errno == EEXIST) {
        replaceExisting(from, to, rename, failed);
    } else if (refusedFlag(errno)) {
        // This file system takes no renameat2 flags (NFS, CIFS, many FUSE mounts): a plain
        // rename onto an existing package would fail with ENOTEMPTY, so look first.
        struct stat status {};
        if (::lstat(to.c_str(), &status) == 0)
            replaceExisting(from, to, rename, failed);
        else if (errno != ENOENT)
            throw posixError(errno, failed);
        else if (rename(from.c_str(), to.c_str(), 0) != 0)
            throw posixError(errno, failed);
    } else {
        throw posixError(errno, failed);
    }
    syncFolder(to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path());
}

void finishInterruptedReplace(const std::filesystem::path& to) noexcept {
    const auto item = chosenItem(to);
    const auto aside = movedAside(item);
    struct stat status {};
    if (::lstat(aside.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid())
        return;
    if (::lstat(item.c_str(), &status) == 0)
        removeItem(aside); // the new folder went in; only the old one's removal was left
    else if (errno == ENOENT)
        ::rename(aside.c_str(), item.c_str()); // it never did: the old folder goes back
}

} // namespace kovix::platform
