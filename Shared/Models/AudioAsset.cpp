#include "AudioAsset.h"

#include "FileOperations.h"

#include <string_view>

namespace kovix::models {

namespace {

constexpr std::string_view workspacePrefix = "KOVIX-project-";

} // namespace

ProjectWorkspace::ProjectWorkspace()
    : folder_([] { return platform::temporaryFolder() / uuidName(workspacePrefix, ""); }, 0700) {
} // only the user may read the copies of their audio

void ProjectWorkspace::removeAbandoned() noexcept {
    platform::removeAbandonedFolders(platform::temporaryFolder(), [](std::string_view name) {
        return isUuidName(name, workspacePrefix, "");
    });
}

} // namespace kovix::models
