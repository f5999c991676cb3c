// Work folders that a process holds while it uses them, so that what a killed process left
// behind can be told apart from what a live one still works in, and removed.
//
// Rules: a HeldFolder holds an exclusive flock(2) on the folder itself for its whole life; the
// kernel lets go of it when the process ends, however it ends (a second descriptor of the same
// process does not get it either). removeAbandonedFolders removes a folder only when its name is
// one the caller's own code makes (madeByUs), it is a real folder of this user (not a link), and
// it can take that lock itself, which no live holder allows; it keeps the lock while it removes.
// Where the file system takes no lock on a folder (NFS, some FUSE mounts), a HeldFolder works
// unheld and removeAbandonedFolders removes nothing there. Plain system calls, safe from any
// thread; nothing here is for real-time threads.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace kovix::platform {

class HeldFolder {
public:
    // Creates a folder at a path that nextPath names (a new name on every call; missing parent
    // folders are created too) with `mode` less the umask, and holds it. A new folder that
    // another process took first (a removeAbandonedFolders in the moment between creation and
    // hold) is left to it, and the next name is tried. Failures throw folderCreationError naming
    // shownAs (the folder itself when empty).
    HeldFolder(const std::function<std::filesystem::path()>& nextPath, mode_t mode,
               const std::filesystem::path& shownAs = {});
    // Removes whatever is at the path now (after an exchange: the item exchanged into it), then
    // lets go of the folder.
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
};

// Removes the folders in `parent` whose names madeByUs accepts and that no process holds: what
// processes that were killed while they worked left behind. Failures are ignored. Once the
// calling thread's work is cancelled (Cancellation.h) it stops at the next entry it would
// remove, leaving the rest for a later call.
void removeAbandonedFolders(const std::filesystem::path& parent,
                            const std::function<bool(std::string_view name)>& madeByUs) noexcept;

} // namespace kovix::platform
