// File-system steps of the project package store: reading a bounded regular file, copying a
// regular file, and putting a finished folder in place of another as a whole.
//
// Rules: a failing step throws a DomainError of the POSIX domain with a German description.
// A file to read is judged by its name and again by the descriptor opened without blocking,
// so a FIFO, socket or device is never read, and a name swapped in between cannot slip through.
// Plain system calls, safe from any thread; nothing here is for real-time threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kovix::platform {

// The first maxBytes bytes of a regular file (the whole file when it is shorter); nullopt,
// without reading, when the path names anything but a regular file, a symbolic link included
// (a document inside a package must not lead out of it). A caller with a size limit asks for
// limit + 1 bytes and refuses a full result.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

// Copies the regular file `from` (symbolic links followed) to the new file `to` (which must not
// exist) and flushes it to the disk when durable; false, with nothing created, when `from` is
// not a regular file. Cancellable between blocks (Cancellation.h); `to` is removed then.
bool copyRegularFile(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool durable);

// Writes text to the new file `file` and flushes it to the disk.
void writeDurableFile(const std::filesystem::path& file, const std::string& text);

// Puts the finished folder `from` in place of `to` in one atomic step: a reader of `to` sees the
// old item or the new folder, never a mixture. An existing `to` is exchanged with `from`
// (renameat2 RENAME_EXCHANGE), so the old item ends up at `from` for the caller to remove.
// Where the file system cannot exchange (or takes no renameat2 flags at all, as NFS, CIFS and
// many FUSE mounts), the old item is moved aside (`from` + "-old"), the new
// folder moved in, the old one moved back if that fails and removed if it succeeds. A missing
// `to` is created by a rename. The parent folder is flushed afterwards.
// The rename replaceFolder makes: renameat2(2) with its flags (0 for a plain rename), 0 or −1
// with errno. A test replaces it to refuse a flag the way NFS, CIFS and FUSE mounts do.
using RenameCall = std::function<int(const char* from, const char* to, unsigned flags)>;
int systemRename(const char* from, const char* to, unsigned flags) noexcept;

void replaceFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                   const RenameCall& rename = systemRename);

} // namespace kovix::platform
