#include "MasterProjectStore.h"

#include "AudioErrors.h"
#include "Cancellation.h"
#include "FileNameText.h"
#include "FileOperations.h"
#include "FolderOperations.h"
#include "HeldFolder.h"
#include "MasterError.h"
#include "RealtimePreview.h"
#include "SessionJson.h"
#include "StemAudioCache.h"
#include "TemporaryItems.h"
#include "Uuid.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kovix::audio::MasterProjectStore {

using models::MasterError;

namespace {

constexpr std::string_view projectDomain = "KOVIXMaster.Project";
constexpr std::size_t manifestLimit = 1'999'999; // bytes

// Hidden work folders beside the destination: ".project-" + UUID + ".koviproject".
constexpr std::string_view workPrefix = ".project-";
constexpr std::string_view workSuffix = ".koviproject";

// The most audio a package may bring, in bytes: what the system can hold of a project (the song
// preview's frames; the stems' frames in all) in the widest samples a reader takes, two channels
// of 64-bit floats. More than that is no package of this system, however few bytes it really
// takes on the disk (a sparse file).
constexpr std::uint64_t widestFrameBytes = 16;
constexpr std::uint64_t songLimit = std::uint64_t(RealtimePreview::maxFrames) * widestFrameBytes;
constexpr std::uint64_t stemsLimit = StemAudioCache::maxTotalFrames * widestFrameBytes;

[[noreturn]] void refuse() {
    throw MasterError(MasterError::Kind::invalidPreset);
}

DomainError missingAudioError(std::string_view stemName) {
    return DomainError(std::string(projectDomain), 1,
                       "Zum Speichern fehlt die Audiodatei von " + std::string(stemName) +
                           ". Bitte erneut laden.");
}

// The extension without its full stop, as text (the copy in the package is named with it, and
// the manifest must be UTF-8); empty when there is none.
std::string extensionOf(const std::filesystem::path& file) {
    const std::string extension = models::fileNameText(file.extension());
    return extension.empty() ? extension : extension.substr(1);
}

std::string encodeManifest(const Manifest& manifest) {
    nlohmann::ordered_json document;
    document["format"] = manifest.format;
    document["session"] = models::sessionToJson(manifest.session);
    if (manifest.stereoFile) document["stereoFile"] = *manifest.stereoFile;
    try {
        return document.dump();
    } catch (const nlohmann::ordered_json::exception& error) { // text that is not UTF-8
        throw models::EncodingError({}, error.what());
    }
}

Manifest decodeManifest(const std::string& text) {
    // The JSON lexer takes a NUL for the end of the text and would ignore what follows.
    if (text.find('\0') != std::string::npos)
        throw models::DecodingError("", "the text holds a NUL character");
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw models::DecodingError("", error.what());
    }
    if (!document.is_object()) throw models::DecodingError("", "not an object");
    Manifest manifest;
    const auto format = document.find("format");
    if (format == document.end() || !format->is_number_integer())
        throw models::DecodingError("format", "an integer is required");
    manifest.format = format->get<std::int64_t>();
    const auto session = document.find("session");
    if (session == document.end()) throw models::DecodingError("session", "required");
    manifest.session = models::sessionFromJson(*session);
    const auto stereo = document.find("stereoFile");
    if (stereo != document.end() && !stereo->is_null()) {
        if (!stereo->is_string()) throw models::DecodingError("stereoFile", "text is required");
        manifest.stereoFile = stereo->get<std::string>();
    }
    return manifest;
}

// A plain name inside "Audio": not empty, not "." or "..", no "/" and no control character
// (a NUL would cut the name short at the system's door).
bool isSafeName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || byte < 0x20 || byte == 0x7F;
    });
}

bool isInside(const std::filesystem::path& item, const std::filesystem::path& folder) {
    const std::string prefix = folder.string() + "/";
    return item.string().compare(0, prefix.size(), prefix) == 0;
}

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto result = std::filesystem::canonical(path, error);
    if (error)
        throw platform::posixError(error.value(), "Der Ort „" + path.filename().string() +
                                                      "“ konnte nicht gelesen werden.");
    return result;
}

// A file named in the manifest, found inside "Audio", and its size when it was found.
struct PackageFile {
    std::filesystem::path source;
    std::uint64_t size;
};

PackageFile packageFile(const std::string& name, const std::filesystem::path& audio) {
    if (!isSafeName(name)) refuse();
    auto source = resolved(audio / name);
    if (!isInside(source, audio)) refuse(); // a link that leads out of "Audio"
    const auto size = platform::regularFileSize(source);
    if (!size) refuse(); // a FIFO, socket or device is no audio file
    return {std::move(source), *size};
}

// Refuses, before anything is copied, audio beyond the package limits and audio for which the
// temporary folder has no room (that copy would fail when the disk is full, after filling it).
void checkBeforeCopying(std::span<const PackageFile> stems,
                        const std::optional<PackageFile>& stereo) {
    std::uint64_t stemBytes = 0;
    for (const auto& stem : stems) {
        if (stem.size > stemsLimit - stemBytes) refuse();
        stemBytes += stem.size;
    }
    if (stereo && stereo->size > songLimit) refuse();
    const auto room = platform::availableSpace(platform::temporaryFolder());
    if (!room) return;
    std::uint64_t needed = 0;
    const auto claim = [&](const PackageFile& file) {
        needed += file.size;
        if (needed > *room) throw platform::copyError(ENOSPC, file.source);
    };
    for (const auto& stem : stems) claim(stem);
    if (stereo) claim(*stereo);
}

// Copies a package file into the workspace, no more than the size it was found with, and proves
// the copy is usable audio.
std::shared_ptr<const models::AudioAsset> copyOut(
    const PackageFile& file, const std::shared_ptr<const models::ProjectWorkspace>& workspace,
    const AudioIO& io) {
    const auto target = workspace->url() / models::uuidName("", "." + extensionOf(file.source));
    // Swapped for a FIFO, socket or device since it was found.
    if (!platform::copyRegularFile(file.source, target, false, file.size)) refuse();
    AudioFiles::open(target, io);
    return std::make_shared<models::AudioAsset>(target, workspace);
}

void copyIn(const models::AudioAsset& asset, const std::filesystem::path& target) {
    if (!platform::copyRegularFile(asset.url(), target, true))
        throw DomainError(std::string(platform::posixDomain), EINVAL,
                          "Die Datei „" + asset.url().filename().string() +
                              "“ ist keine gewöhnliche Datei und kann nicht kopiert werden.");
}

} // namespace

void save(const std::filesystem::path& chosen, const models::Session& session,
          const models::AudioAssets& assets,
          const std::shared_ptr<const models::AudioAsset>& stereo) {
    const auto destination = std::filesystem::absolute(platform::chosenItem(chosen));
    const auto folder = destination.parent_path();
    // What saves and exports that were killed left here: a package still moved aside goes
    // back, work folders that no live process holds go.
    platform::finishInterruptedReplace(destination);
    platform::removeAbandonedFolders(folder, [](std::string_view name) {
        return models::isUuidName(name, workPrefix, workSuffix);
    });
    WorkFileBeside::removeAbandoned(folder);
    // Errors of the work folder's own steps name the package the user chose.
    const platform::HeldFolder work(
        [&] { return folder / models::uuidName(workPrefix, workSuffix); }, 0777, destination);
    const auto audio = work.path() / "Audio";
    platform::createFolder(audio, destination);

    Manifest manifest{.format = 1, .session = session.validated(), .stereoFile = std::nullopt};
    for (auto& stem : manifest.session.stems) {
        const auto asset = assets.find(stem.id);
        if (asset == assets.end() || !asset->second) throw missingAudioError(stem.name);
        const std::string name = stem.id.text() + "." + extensionOf(asset->second->url());
        copyIn(*asset->second, audio / name);
        stem.fileName = name;
    }
    if (stereo) {
        const std::string name = "Stereo." + extensionOf(stereo->url());
        copyIn(*stereo, audio / name);
        manifest.stereoFile = name;
    }
    platform::writeDurableFile(work.path() / "Project.json", encodeManifest(manifest), destination);
    platform::throwIfCancelled(); // the last moment the destination can stay as it was
    // Exchanged in as a whole; an old package ends up at the work path and goes with it.
    platform::replaceFolder(work.path(), destination);
}

Loaded load(const std::filesystem::path& package, const AudioIO& io) {
    platform::finishInterruptedReplace(package);
    const auto text = platform::readRegularFile(package / "Project.json", manifestLimit + 1);
    if (!text || text->size() > manifestLimit) refuse();
    Manifest manifest = decodeManifest(*text);
    if (manifest.format != 1) refuse();
    Loaded loaded{.session = manifest.session.validated(), .assets = {}, .stereo = nullptr};

    if (loaded.session.stems.empty() && !manifest.stereoFile) return loaded; // "Audio" not needed
    const auto root = resolved(package);
    const auto audio = resolved(package / "Audio");
    if (!isInside(audio, root)) refuse(); // "Audio" is a link out of the package
    std::vector<PackageFile> stems;
    for (const auto& stem : loaded.session.stems)
        stems.push_back(packageFile(stem.fileName, audio));
    std::optional<PackageFile> stereo;
    if (manifest.stereoFile) stereo = packageFile(*manifest.stereoFile, audio);
    checkBeforeCopying(stems, stereo);

    const auto workspace = std::make_shared<const models::ProjectWorkspace>();
    for (std::size_t i = 0; i < stems.size(); ++i)
        loaded.assets[loaded.session.stems[i].id] = copyOut(stems[i], workspace, io);
    if (stereo) loaded.stereo = copyOut(*stereo, workspace, io);
    return loaded;
}

} // namespace kovix::audio::MasterProjectStore
