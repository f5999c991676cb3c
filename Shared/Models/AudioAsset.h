// The owners through which the system holds audio files.
//
// ProjectWorkspace: a private folder in the temporary directory into which an opened project's
// audio is copied; it is removed, with everything in it, when the last holder lets go. The
// process holds the folder while the workspace lives (HeldFolder.h), so the folders of a process
// that was killed can be told apart from those in use, and removed.
// AudioAsset: one audio file. A copy taken out of a project also keeps its workspace, so the
// workspace folder lives exactly as long as the last asset made from it. Linux grants file
// access by permissions alone, so an asset starts and stops no access of its own.
//
// Both are immutable after construction and shared by std::shared_ptr; the last release may
// happen on any thread (for a workspace it removes the folder on that thread).
#pragma once

#include "HeldFolder.h"
#include "Uuid.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>

namespace kovix::models {

class ProjectWorkspace {
public:
    // Creates <temporary directory>/KOVIX-project-<UUID>, for its owner only; throws the
    // platform's error (a DomainError of the POSIX domain).
    ProjectWorkspace();
    ~ProjectWorkspace() = default; // removes the folder, ignoring failure
    ProjectWorkspace(const ProjectWorkspace&) = delete;
    ProjectWorkspace& operator=(const ProjectWorkspace&) = delete;

    const std::filesystem::path& url() const noexcept { return folder_.path(); }

    // Removes the workspaces in the temporary directory that no live process holds: the copies
    // that processes killed while a project was open left behind.
    static void removeAbandoned() noexcept;

private:
    platform::HeldFolder folder_;
};

class AudioAsset {
public:
    explicit AudioAsset(std::filesystem::path url,
                        std::shared_ptr<const ProjectWorkspace> workspace = nullptr)
        : url_(std::move(url)), workspace_(std::move(workspace)) {}

    const std::filesystem::path& url() const noexcept { return url_; }

private:
    std::filesystem::path url_;
    std::shared_ptr<const ProjectWorkspace> workspace_;
};

struct UuidHash {
    std::size_t operator()(const Uuid& id) const { return std::hash<std::string>{}(id.text()); }
};

// The stems' audio by stem id.
using AudioAssets = std::unordered_map<Uuid, std::shared_ptr<const AudioAsset>, UuidHash>;

} // namespace kovix::models
