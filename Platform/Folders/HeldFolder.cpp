#include "HeldFolder.h"

#include "Cancellation.h"
#include "DomainError.h"
#include "FileOperations.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace kovix::platform {

namespace {

// Names a folder that is taken from under a new HeldFolder before it could hold it.
constexpr int namesToTry = 4;

int openFolder(const std::filesystem::path& folder) noexcept {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether the descriptor still is the folder at that path (and not one removed meanwhile).
bool isAt(int descriptor, const std::filesystem::path& folder) noexcept {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(folder.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes a folder entry by entry, its subfolders after what they hold, and stops at the next
// entry once the thread's work is cancelled: a tree of gigabytes never holds up the end of its
// process, and what is left stays abandoned for the next clean-up. Links are removed, never
// followed.
void removeUnlessCancelled(const std::filesystem::path& folder) noexcept {
    try {
        std::vector<std::filesystem::path> folders{folder};
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
             !error && entry != end; entry.increment(error)) {
            if (cancellationRequested()) return;
            std::error_code ignored;
            if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
                folders.push_back(entry->path());
            else
                std::filesystem::remove(entry->path(), ignored);
        }
        for (auto inner = folders.rbegin(); inner != folders.rend(); ++inner) {
            if (cancellationRequested()) return;
            removeItem(*inner);
        }
    } catch (...) {
        // Out of memory: what is left stays for the next time.
    }
}

void removeIfAbandoned(const std::filesystem::path& folder) noexcept {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid())
        return;
    const int descriptor = openFolder(folder);
    if (descriptor < 0) return;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && isAt(descriptor, folder))
        removeUnlessCancelled(folder);
    ::close(descriptor); // lets go only after the removal
}

} // namespace

HeldFolder::HeldFolder(const std::function<std::filesystem::path()>& nextPath, mode_t mode,
                       const std::filesystem::path& shownAs) {
    for (int attempt = 1;; ++attempt) {
        path_ = nextPath();
        const auto& shown = shownAs.empty() ? path_ : shownAs;
        if (path_.has_parent_path()) createFolder(path_.parent_path(), shown);
        if (::mkdir(path_.c_str(), mode) != 0) throw folderCreationError(errno, shown);
        descriptor_ = openFolder(path_);
        const int openError = errno;
        if (descriptor_ >= 0) {
            if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
                if (isAt(descriptor_, path_)) return;
            } else if (errno != EWOULDBLOCK) {
                return; // no locks on this file system: the folder works unheld
            }
            ::close(descriptor_);
            descriptor_ = -1;
        } else if (openError != ENOENT) {
            removeItem(path_);
            throw folderCreationError(openError, shown);
        }
        if (attempt == namesToTry) throw folderCreationError(EWOULDBLOCK, shown);
    }
}

HeldFolder::~HeldFolder() {
    removeItem(path_);
    if (descriptor_ >= 0) ::close(descriptor_);
}

void removeAbandonedFolders(const std::filesystem::path& parent,
                            const std::function<bool(std::string_view name)>& madeByUs) noexcept {
    try {
        std::vector<std::filesystem::path> candidates;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(parent, error), end; !error && entry != end;
             entry.increment(error))
            if (madeByUs(entry->path().filename().native())) candidates.push_back(entry->path());
        for (const auto& folder : candidates) {
            if (cancellationRequested()) return;
            removeIfAbandoned(folder);
        }
    } catch (...) {
        // Out of memory: what is left stays for the next time.
    }
}

} // namespace kovix::platform
