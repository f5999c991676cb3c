#include "AudioAsset.h"

#include <system_error>

namespace kovix::models {

ProjectWorkspace::ProjectWorkspace()
    : url_(std::filesystem::temp_directory_path() / ("KOVIX-project-" + Uuid::random().text())) {
    std::filesystem::create_directory(url_);
    try {
        // Only the user may read the copies of their audio.
        std::filesystem::permissions(url_, std::filesystem::perms::owner_all);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(url_, ignored);
        throw;
    }
}

ProjectWorkspace::~ProjectWorkspace() {
    std::error_code ignored;
    std::filesystem::remove_all(url_, ignored);
}

} // namespace kovix::models
