#include "TemporaryItems.h"

#include "FileOperations.h"
#include "Uuid.h"

#include <string>

namespace kovix::audio {

std::filesystem::path hiddenSibling(const std::filesystem::path& destination,
                                    std::string_view prefix, std::string_view extension) {
    std::string name = ".";
    name += prefix;
    name += models::Uuid::random().text();
    name += extension;
    return destination.parent_path() / name;
}

std::filesystem::path createScratchFolder(std::string_view prefix) {
    const auto folder =
        platform::temporaryFolder() / (std::string(prefix) + models::Uuid::random().text());
    platform::createFolder(folder);
    return folder;
}

platform::DomainError namingChosenFile(const platform::DomainError& error,
                                       std::span<const std::filesystem::path> workItems,
                                       const std::filesystem::path& chosen) {
    std::string text(error.description());
    const std::string shown = platform::quotedName(chosen);
    for (const auto& item : workItems) {
        const std::string hidden = platform::quotedName(item);
        for (auto at = text.find(hidden); at != std::string::npos;
             at = text.find(hidden, at + shown.size()))
            text.replace(at, hidden.size(), shown);
    }
    return platform::DomainError(error.domain(), error.code(), text);
}

RemovedOnExit::~RemovedOnExit() {
    platform::removeItem(path_);
}

} // namespace kovix::audio
