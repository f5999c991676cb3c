/*
 * Creates and cleans up temporary folders whose names are a fixed prefix plus a UUID. Scratch
 * folders go in the platform's temporary folder, and work folders go beside a destination. Each
 * constructor gives HeldFolder a name generator and mode 0700. Each removeAbandoned gives
 * removeAbandonedFolders a name test, so only folders with these prefixes can ever be removed. A
 * WorkFileBeside first clears abandoned work folders in the destination's folder, then makes its
 * own and names its file inside it.
 */
#include "TemporaryItems.h"

#include "DomainError.h"
#include "FileOperations.h"
#include "Uuid.h"

#include <string>
#include <string_view>

namespace kovix::audio {

namespace {

// Creation and recognition share these constants. If a prefix changes, folders made under the old
// prefix are no longer removed as abandoned.
constexpr std::string_view scratchPrefix = "KOVIXMaster-";
constexpr std::string_view exportPrefix = ".export-";
constexpr std::string_view renderPrefix = ".master-";

std::string_view prefixOf(WorkFileBeside::Kind kind) {
    // Any kind other than exported gets the render prefix.
    return kind == WorkFileBeside::Kind::exported ? exportPrefix : renderPrefix;
}

// The held folder for a work file, made after what killed processes left there is gone.
platform::HeldFolder workFolderBeside(const std::filesystem::path& destination,
                                      WorkFileBeside::Kind kind,
                                      const std::filesystem::path& shownAs) {
    const auto folder = destination.parent_path();
    // Cleanup runs before this call's own folder exists, so that folder can never be one of the
    // candidates.
    WorkFileBeside::removeAbandoned(folder);
    try {
        // HeldFolder receives a function that makes a fresh UUID name, not a fixed name. The
        // lambda captures folder by reference, which holds only for the duration of this
        // constructor call.
        return platform::HeldFolder([&] { return folder / models::uuidName(prefixOf(kind), ""); },
                                    0700, shownAs);
    } catch (const platform::DomainError& error) {
        // The user chose a file: a folder they never asked for is not what failed for them.
        throw platform::audioFileError(platform::audioFileWriteFailed,
                                       platform::shownName(destination, shownAs), error.code());
    }
}

} // namespace

// No shownAs and no catch here, so a creation error reaches the caller as HeldFolder throws it.
ScratchFolder::ScratchFolder()
    : folder_([] { return platform::temporaryFolder() / models::uuidName(scratchPrefix, ""); },
              0700) {}

void ScratchFolder::removeAbandoned() noexcept {
    platform::removeAbandonedFolders(platform::temporaryFolder(), [](std::string_view name) {
        return models::isUuidName(name, scratchPrefix, "");
    });
}

// folder_ is declared before file_, so by the time file_'s initialiser reads folder_.path() the
// folder already exists. Because the folder name is unique, the fixed file names cannot collide.
WorkFileBeside::WorkFileBeside(const std::filesystem::path& destination, Kind kind,
                               const std::filesystem::path& shownAs)
    : folder_(workFolderBeside(destination, kind, shownAs)),
      file_(folder_.path() / (kind == Kind::exported ? "export.wav" : "master.wav")) {}

// Both prefixes are accepted whichever kind is being created, so one cleanup clears leftovers of
// exports and renders alike.
void WorkFileBeside::removeAbandoned(const std::filesystem::path& folder) noexcept {
    platform::removeAbandonedFolders(folder, [](std::string_view name) {
        return models::isUuidName(name, exportPrefix, "") ||
               models::isUuidName(name, renderPrefix, "");
    });
}

} // namespace kovix::audio
