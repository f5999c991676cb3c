// Names and lifetimes of temporary files and folders: a fixed prefix and a new UUID in its
// upper-case canonical form, removed on every exit path of the operation that made them.
#pragma once

#include <filesystem>
#include <string_view>

namespace kovix::audio {

// A hidden sibling of destination: its folder, "." + prefix + UUID + extension
// (hiddenSibling(d, "master-", ".wav") → ".master-1B4E28BA-….wav").
std::filesystem::path hiddenSibling(const std::filesystem::path& destination,
                                    std::string_view prefix, std::string_view extension);

// Creates prefix + UUID in the platform's temporary folder and returns its path. A failure
// throws the platform's error.
std::filesystem::path createScratchFolder(std::string_view prefix);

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
