// Names and lifetimes of temporary files and folders: a fixed prefix and a new UUID in its
// upper-case canonical form, removed on every exit path of the operation that made them.
#pragma once

#include "HeldFolder.h"

#include <filesystem>
#include <string_view>

namespace kovix::audio {

// A hidden sibling of destination: its folder, "." + prefix + UUID + extension
// (hiddenSibling(d, "master-", ".wav") → ".master-1B4E28BA-….wav").
std::filesystem::path hiddenSibling(const std::filesystem::path& destination,
                                    std::string_view prefix, std::string_view extension);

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

// Removes its item (file or folder) when the scope ends, however it ends; failures are ignored.
class RemovedOnExit {
public:
    explicit RemovedOnExit(std::filesystem::path path) : path_(std::move(path)) {}
    ~RemovedOnExit();
    RemovedOnExit(const RemovedOnExit&) = delete;
    RemovedOnExit& operator=(const RemovedOnExit&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace kovix::audio
