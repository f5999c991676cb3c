// Names and lifetimes of temporary files and folders: a fixed prefix and a new UUID in its
// upper-case canonical form, held while their operation runs and removed on every exit path of
// it; what a killed process left is recognised by its name and by the hold nobody keeps.
#pragma once

#include "HeldFolder.h"

#include <filesystem>

namespace kovix::audio {

// An operation's own folder in the platform's temporary folder ("KOVIXMaster-" + UUID, for its
// owner only), held while it lives (HeldFolder.h) and removed with everything in it at its end,
// however the operation ends. Creating it throws the platform's error.
class ScratchFolder {
public:
    ScratchFolder();

    const std::filesystem::path& path() const noexcept { return folder_.path(); }

    // Removes the scratch folders that no live process holds: what processes killed in the
    // middle of an export or a stem sum left behind.
    static void removeAbandoned() noexcept;

private:
    platform::HeldFolder folder_;
};

// The file that becomes a destination once it is complete, written in a held work folder of its
// own beside the destination (".export-" or ".master-" + UUID, for its owner only), so it lies on
// the destination's file system and putting it in place stays one atomic rename. The folder goes
// with whatever is left in it when this ends, however the operation ends. Creating one first
// removes the work folders beside the destination that no live process holds; a folder that
// cannot be made fails as the writer would, naming `shownAs` (the destination when empty).
class WorkFileBeside {
public:
    enum class Kind {
        exported, // the export's integer file
        rendered, // a float render
    };

    WorkFileBeside(const std::filesystem::path& destination, Kind kind,
                   const std::filesystem::path& shownAs = {});

    const std::filesystem::path& path() const noexcept { return file_; }

    // Removes the work folders of every kind in `folder` that no live process holds: what
    // processes killed in the middle of an export or a render left beside its destination.
    static void removeAbandoned(const std::filesystem::path& folder) noexcept;

private:
    platform::HeldFolder folder_;
    std::filesystem::path file_;
};

} // namespace kovix::audio
