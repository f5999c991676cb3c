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

RemovedOnExit::~RemovedOnExit() {
    platform::removeItem(path_);
}

} // namespace kovix::audio
