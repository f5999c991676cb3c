#include "TemporaryItems.h"

#include "FileOperations.h"
#include "Uuid.h"

#include <string>

namespace kovix::audio {

std::filesystem::path hiddenSibling(const std::filesystem::path& destination,
                                    std::string_view prefix, std::string_view extension) {
    return destination.parent_path() / models::uuidName("." + std::string(prefix), extension);
}

std::filesystem::path createScratchFolder(std::string_view prefix) {
    const auto folder = platform::temporaryFolder() / models::uuidName(prefix, "");
    platform::createFolder(folder);
    return folder;
}

RemovedOnExit::~RemovedOnExit() {
    platform::removeItem(path_);
}

} // namespace kovix::audio
