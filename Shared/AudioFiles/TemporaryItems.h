// Names and lifetimes of temporary files and folders: a fixed prefix and a new UUID in its
// upper-case canonical form, removed on every exit path of the operation that made them.
#pragma once

#include "DomainError.h"

#include <filesystem>
#include <span>
#include <string_view>

namespace kovix::audio {

// A hidden sibling of destination: its folder, "." + prefix + UUID + extension
// (hiddenSibling(d, "master-", ".wav") → ".master-1B4E28BA-….wav").
std::filesystem::path hiddenSibling(const std::filesystem::path& destination,
                                    std::string_view prefix, std::string_view extension);

// Creates prefix + UUID in the platform's temporary folder and returns its path. A failure
// throws the platform's error.
std::filesystem::path createScratchFolder(std::string_view prefix);

// The error again, with every mention of a work item („.export-….wav“) replaced by the name of
// the file the user chose: the user has never seen the work item's name.
platform::DomainError namingChosenFile(const platform::DomainError& error,
                                       std::span<const std::filesystem::path> workItems,
                                       const std::filesystem::path& chosen);

// Runs a step on work items standing in for the chosen file; a platform error it throws is
// thrown again naming the chosen file (namingChosenFile).
template <class Step>
decltype(auto) namingChosenFile(std::span<const std::filesystem::path> workItems,
                                const std::filesystem::path& chosen, Step&& step) {
    try {
        return step();
    } catch (const platform::DomainError& error) {
        throw namingChosenFile(error, workItems, chosen);
    }
}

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
