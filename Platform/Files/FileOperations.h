// The file-manager steps the file operations share: replace-or-move, removal, folder creation,
// the temporary folder, the item a chosen path names and the identity test.
//
// Rules: every failing step throws a DomainError of the POSIX domain with a German description,
// except removeItem, which ignores every failure (a missing item included) and never throws.
// A description names the item the step works on or, where the caller gives `shownAs`, that
// item: the one the user chose, for which a hidden work item stands in (the user has never seen
// the work item's name). Plain system calls, safe from any thread; nothing here is for real-time
// threads.
#pragma once

#include "DomainError.h"

#include <filesystem>
#include <string>

namespace kovix::platform {

// Puts the finished file `from` at `to` in one atomic step (rename(2) in the same folder):
// an existing destination is replaced, a missing one created; a reader of `to` sees the old
// file or the new one, never a mixture. The folder is synced afterwards, so the new name
// survives a crash.
void replaceOrMove(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::filesystem::path& shownAs = {});

// Removes a file or a folder with all it holds; failures are ignored.
void removeItem(const std::filesystem::path& path) noexcept;

// Creates a folder and its missing parents.
void createFolder(const std::filesystem::path& path, const std::filesystem::path& shownAs = {});

// The error of a folder that could not be created.
DomainError folderCreationError(int errorNumber, const std::filesystem::path& shownAs);

// The platform's temporary folder ($TMPDIR, else /tmp).
std::filesystem::path temporaryFolder();

// The item a chosen path names: "/music/out/" names the folder "/music/out", as "/music/out"
// does (std::filesystem gives the first an empty file name, which a message would show as „“).
std::filesystem::path chosenItem(const std::filesystem::path& path);

// The name a message shows for a path (for shownAs when given): master.wav.
std::string shownName(const std::filesystem::path& path, const std::filesystem::path& shownAs = {});

// The same in German quotation marks: „master.wav“.
std::string quotedName(const std::filesystem::path& path,
                       const std::filesystem::path& shownAs = {});

// True when both paths exist and name the same file (same device and inode), whatever links
// or folders lead to them.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) noexcept;

} // namespace kovix::platform
