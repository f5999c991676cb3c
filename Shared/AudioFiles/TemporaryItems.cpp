#include "TemporaryItems.h"

#include "FileOperations.h"
#include "Uuid.h"

#include <string>

namespace kovix::audio {

std::filesystem::path hiddenSibling(const std::filesystem::path& destination,
                                    std::string_view prefix, std::string_view extension) {
    return destination.parent_path() / models::uuidName("." + std::string(prefix), extension);
}

namespace {

constexpr std::string_view scratchPrefix = "KOVIXMaster-";

} // namespace

ScratchFolder::ScratchFolder()
    : folder_([] { return platform::temporaryFolder() / models::uuidName(scratchPrefix, ""); },
              0700) {}

void ScratchFolder::removeAbandoned() noexcept {
    platform::removeAbandonedFolders(platform::temporaryFolder(), [](std::string_view name) {
        return models::isUuidName(name, scratchPrefix, "");
    });
}

RemovedOnExit::~RemovedOnExit() {
    platform::removeItem(path_);
}

} // namespace kovix::audio
