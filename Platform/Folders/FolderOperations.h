// File-system steps of the project package store: reading a bounded regular file, copying a
// regular file, and putting a finished folder in place of another as a whole.
//
// Rules: a failing step throws a DomainError of the POSIX domain with a German description,
// which names the item the step works on or, where given, `shownAs` (FileOperations.h).
// A file to read is judged by its name and again by the descriptor opened without blocking,
// so a FIFO, socket or device is never read, and a name swapped in between cannot slip through.
// Plain system calls, safe from any thread; nothing here is for real-time threads.
#pragma once

#include "DomainError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kovix::platform {

// The first maxBytes bytes of a regular file (the whole file when it is shorter); nullopt,
// without reading, when the path names anything but a regular file, a symbolic link included
// (a document inside a package must not lead out of it). A caller with a size limit asks for
// limit + 1 bytes and refuses a full result.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

// The size of the regular file (symbolic links followed); nullopt when the path names anything
// else. A path that cannot be examined throws copyError.
std::optional<std::uint64_t> regularFileSize(const std::filesystem::path& file);

// The bytes that new files in `folder` may still take (statvfs: the blocks free to unprivileged
// users); nullopt when the file system does not tell.
std::optional<std::uint64_t> availableSpace(const std::filesystem::path& folder) noexcept;

// The error of a copy of `from` that failed: „…“ konnte nicht kopiert werden, and the cause.
DomainError copyError(int errorNumber, const std::filesystem::path& from);

// Copies the regular file `from` (symbolic links followed) to the new file `to` (which must not
// exist); false, with nothing created, when `from` is not a regular file. Holes stay holes (a
// sparse file's unwritten ranges read as zeros and take no room in the copy either). A file that
// holds more than maxBytes (one that grew after its size was checked) fails with copyError(EFBIG)
// as soon as the copy passes that size. Cancellable between blocks (Cancellation.h); `to` is
// removed then. The copy is handed to the disk without waiting for it: see flushToDisk.
bool copyRegularFile(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// Writes text to the new file `file`.
void writeNewFile(const std::filesystem::path& file, const std::string& text,
                  const std::filesystem::path& shownAs = {});

// Flushes a file or a folder (its names) to the disk. A failure names shownAs when given:
// „…“ konnte nicht geschrieben werden, and the cause.
void flushToDisk(const std::filesystem::path& item, const std::filesystem::path& shownAs = {});

// Puts the finished folder `from` in place of `to` in one atomic step: a reader of `to` sees the
// old item or the new folder, never a mixture. An existing `to` is exchanged with `from`
// (renameat2 RENAME_EXCHANGE), so the old item ends up at `from` for the caller to remove.
// Where the file system cannot exchange (or takes no renameat2 flags at all, as NFS, CIFS and
// many FUSE mounts), the old item is moved to `aside` (a new name beside it that the caller
// makes, so that finishInterruptedReplace can tell it from anything a user has), the new folder
// moved in, the old one moved back if that fails and removed if it succeeds. A process killed
// between those steps leaves `to` missing or the old item still aside, until
// finishInterruptedReplace. A missing `to` is created by a rename. The parent folder is flushed
// afterwards.
// The rename replaceFolder makes: renameat2(2) with its flags (0 for a plain rename), 0 or −1
// with errno. A test replaces it to refuse a flag the way NFS, CIFS and FUSE mounts do.
using RenameCall = std::function<int(const char* from, const char* to, unsigned flags)>;
int systemRename(const char* from, const char* to, unsigned flags) noexcept;

void replaceFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::filesystem::path& aside, const RenameCall& rename = systemRename);

// How an old folder that replaceFolder moved aside is known again: by the name the caller gave
// it (one no user's item carries) and by a file every such folder holds.
struct LeftAside {
    std::function<bool(std::string_view name)> named;
    std::filesystem::path marker;
};

// Finishes a replaceFolder of `to` that a killed process left with the old folder aside. Only
// real folders of this user beside `to` that leftAside names and that hold its marker count;
// anything else (a link, another user's folder, a folder a user named alike) is never touched.
// When `to` is missing, one such folder goes back to its name; when `to` is there and is such a
// folder itself (the new one went in), they are removed. Failures are ignored (the folder then
// stays aside).
void finishInterruptedReplace(const std::filesystem::path& to, const LeftAside& leftAside) noexcept;

} // namespace kovix::platform
