/*
 * Implements the shared file-manager steps on POSIX calls and std::filesystem, turning failures
 * into German POSIX-domain errors through posixError. The naming helpers reduce a path, or the
 * shownAs path a caller supplies, to the last component of the chosen item, so messages name what
 * the user picked. replaceOrMove renames first and then syncs the destination folder.
 */
#include "FileOperations.h"

#include "DomainError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace kovix::platform {

namespace {

void syncFolder(const std::filesystem::path& folder) noexcept {
    // An empty parent, as for a bare file name, means the working folder.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing is best effort: an unopenable folder or a failed fsync is ignored after the rename.
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

} // namespace

void replaceOrMove(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::filesystem::path& shownAs) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw posixError(
            errno, "Die Datei " + quotedName(to, shownAs) + " konnte nicht gesichert werden.");
    syncFolder(to.parent_path());
}

void removeItem(const std::filesystem::path& path) noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void createFolder(const std::filesystem::path& path, const std::filesystem::path& shownAs) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) throw folderCreationError(error.value(), shownAs.empty() ? path : shownAs);
}

DomainError folderCreationError(int errorNumber, const std::filesystem::path& shownAs) {
    return posixError(errorNumber,
                      "Der Ordner " + quotedName(shownAs) + " konnte nicht angelegt werden.");
}

std::filesystem::path temporaryFolder() {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    // Any error from temp_directory_path falls back to /tmp instead of throwing.
    return error ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path chosenItem(const std::filesystem::path& path) {
    std::filesystem::path item = path;
    while (!item.has_filename() && item.has_relative_path()) item = item.parent_path();
    return item;
}

std::string shownName(const std::filesystem::path& path, const std::filesystem::path& shownAs) {
    return chosenItem(shownAs.empty() ? path : shownAs).filename().string();
}

std::string quotedName(const std::filesystem::path& path, const std::filesystem::path& shownAs) {
    return "„" + shownName(path, shownAs) + "“";
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) noexcept {
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    // Any error from equivalent is reported as false rather than thrown.
    return !error && same;
}

} // namespace kovix::platform
