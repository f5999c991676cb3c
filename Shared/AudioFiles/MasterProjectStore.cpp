#include "MasterProjectStore.h"

#include "AudioErrors.h"
#include "AudioFileReader.h"
#include "Cancellation.h"
#include "FileNameText.h"
#include "FileOperations.h"
#include "FolderOperations.h"
#include "HeldFolder.h"
#include "MasterError.h"
#include "SessionJson.h"
#include "TemporaryItems.h"
#include "Uuid.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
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

// What a file may hold besides its samples, in bytes: headers, tags and cover art, and a codec's
// framing (a share of the audio). A package file larger than its audio and this allowance is no
// file the system saved, however few bytes it takes on the disk (a sparse file); a file no larger
// than the fixed part needs no measuring.
constexpr std::uint64_t headerAllowance = std::uint64_t(64) << 20;
constexpr std::uint64_t framingShare = 64; // of the audio's bytes: 1/64

[[noreturn]] void refuse() {
    throw MasterError(MasterError::Kind::invalidPreset);
}

DomainError oversizedAudioError(const std::filesystem::path& file) {
    return DomainError(std::string(projectDomain), 2,
                       "Die Datei " + platform::quotedName(file) +
                           " enthält mehr Daten als ihr Audio und kann nicht in das Projekt "
                           "übernommen werden.");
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

// The most bytes a file of this audio can take: its frames in the file's own sample format, the
// codec's framing and the header allowance.
std::uint64_t mostBytesOf(const platform::AudioFileReader& reader) {
    const auto frames = std::uint64_t(std::max<std::int64_t>(reader.lengthFrames(), 0));
    const std::uint64_t frameBytes =
        std::uint64_t(reader.channelCount()) * reader.storedSampleBytes();
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    if (frameBytes != 0 && frames > most / 2 / frameBytes) return most;
    const std::uint64_t audio = frames * frameBytes;
    return audio + audio / framingShare + headerAllowance;
}

// Whether a file of `size` bytes holds no more than its audio can take, measured from the audio
// (its frames and sample format), never from the size alone.
bool fitsItsAudio(const std::filesystem::path& file, std::uint64_t size, const AudioIO& io) {
    return size <= headerAllowance || size <= mostBytesOf(*AudioFiles::open(file, io));
}

// A file on its way into or out of a package, and its size when it was found.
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

// Refuses, before anything is copied, a file beyond what its audio takes and audio for which the
// temporary folder has no room (that copy would fail when the disk is full, after filling it).
void checkBeforeCopying(std::span<const PackageFile> files, const AudioIO& io) {
    for (const auto& file : files)
        if (!fitsItsAudio(file.source, file.size, io)) refuse();
    const auto room = platform::availableSpace(platform::temporaryFolder());
    if (!room) return;
    std::uint64_t needed = 0;
    for (const auto& file : files) {
        needed += file.size;
        if (needed > *room) throw platform::copyError(ENOSPC, file.source);
    }
}

// Copies a package file into the workspace, no more than the size it was found with, and proves
// the copy is usable audio.
std::shared_ptr<const models::AudioAsset> copyOut(
    const PackageFile& file, const std::shared_ptr<const models::ProjectWorkspace>& workspace,
    const AudioIO& io) {
    const auto target = workspace->url() / models::uuidName("", "." + extensionOf(file.source));
    // Swapped for a FIFO, socket or device since it was found.
    if (!platform::copyRegularFile(file.source, target, file.size)) refuse();
    AudioFiles::open(target, io);
    return std::make_shared<models::AudioAsset>(target, workspace);
}

DomainError notRegularError(const std::filesystem::path& file) {
    return DomainError(std::string(platform::posixDomain), EINVAL,
                       "Die Datei " + platform::quotedName(file) +
                           " ist keine gewöhnliche Datei und kann nicht kopiert werden.");
}

// An asset of the session, checked before anything is copied: a regular file that holds no more
// than its audio, so the package opens again.
PackageFile assetFile(const models::AudioAsset& asset, const AudioIO& io) {
    const auto size = platform::regularFileSize(asset.url());
    if (!size) throw notRegularError(asset.url());
    if (!fitsItsAudio(asset.url(), *size, io)) throw oversizedAudioError(asset.url());
    return {asset.url(), *size};
}

// Reports the fraction of the package's bytes done after each step of a file: a save copies and
// then flushes each file (two steps), an open copies each and proves it is audio (one).
class PackageProgress {
public:
    PackageProgress(std::span<const PackageFile> files, int stepsPerFile,
                    const AudioFiles::Progress& progress)
        : progress_(progress) {
        for (const auto& file : files) total_ += double(file.size) * stepsPerFile;
    }
    void done(const PackageFile& file) {
        done_ += double(file.size);
        if (progress_) progress_(total_ > 0 ? std::min(done_ / total_, 1.0) : 1.0);
    }

private:
    const AudioFiles::Progress& progress_;
    double total_ = 0;
    double done_ = 0;
};

// What a save that the file system did not let exchange the folders left aside: the old package
// under "." + its name + "-old-" + a new UUID, known again by that name and its manifest.
std::string asidePrefix(const std::filesystem::path& destination) {
    return "." + destination.filename().string() + "-old-";
}

platform::LeftAside leftAsideOf(const std::filesystem::path& destination) {
    return {[prefix = asidePrefix(platform::chosenItem(destination))](std::string_view name) {
                return models::isUuidName(name, prefix, "");
            },
            "Project.json"};
}

} // namespace

void save(const std::filesystem::path& chosen, const models::Session& session,
          const models::AudioAssets& assets,
          const std::shared_ptr<const models::AudioAsset>& stereo,
          const AudioFiles::Progress& progress, const AudioIO& io) {
    const auto destination = std::filesystem::absolute(platform::chosenItem(chosen));
    const auto folder = destination.parent_path();
    // What saves and exports that were killed left here: a package still moved aside goes
    // back, work folders that no live process holds go.
    platform::finishInterruptedReplace(destination, leftAsideOf(destination));
    platform::removeAbandonedFolders(folder, [](std::string_view name) {
        return models::isUuidName(name, workPrefix, workSuffix);
    });
    WorkFileBeside::removeAbandoned(folder);

    Manifest manifest{.format = 1, .session = session.validated(), .stereoFile = std::nullopt};
    std::vector<PackageFile> files;
    std::vector<std::string> names;
    for (auto& stem : manifest.session.stems) {
        const auto asset = assets.find(stem.id);
        if (asset == assets.end() || !asset->second) throw missingAudioError(stem.name);
        files.push_back(assetFile(*asset->second, io));
        names.push_back(stem.id.text() + "." + extensionOf(asset->second->url()));
        stem.fileName = names.back();
    }
    if (stereo) {
        files.push_back(assetFile(*stereo, io));
        names.push_back("Stereo." + extensionOf(stereo->url()));
        manifest.stereoFile = names.back();
    }

    // Errors of the work folder's own steps name the package the user chose.
    const platform::HeldFolder work(
        [&] { return folder / models::uuidName(workPrefix, workSuffix); }, 0777, destination);
    const auto audio = work.path() / "Audio";
    platform::createFolder(audio, destination);
    PackageProgress report(files, 2, progress);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!platform::copyRegularFile(files[i].source, audio / names[i], files[i].size))
            throw notRegularError(files[i].source);
        report.done(files[i]);
    }
    const auto manifestFile = work.path() / "Project.json";
    platform::writeNewFile(manifestFile, encodeManifest(manifest), destination);
    // Flushed once all is in, so the disk writes the files while the next ones are copied; a
    // stop still counts between them.
    for (std::size_t i = 0; i < files.size(); ++i) {
        platform::throwIfCancelled();
        platform::flushToDisk(audio / names[i], destination);
        report.done(files[i]);
    }
    for (const auto& item : {manifestFile, audio, work.path()})
        platform::flushToDisk(item, destination);
    platform::throwIfCancelled(); // the last moment the destination can stay as it was
    // Exchanged in as a whole; an old package ends up at the work path and goes with it.
    platform::replaceFolder(work.path(), destination,
                            folder / models::uuidName(asidePrefix(destination), ""));
}

Loaded load(const std::filesystem::path& package, const AudioFiles::Progress& progress,
            const AudioIO& io) {
    platform::finishInterruptedReplace(package, leftAsideOf(package));
    const auto text = platform::readRegularFile(package / "Project.json", manifestLimit + 1);
    if (!text || text->size() > manifestLimit) refuse();
    Manifest manifest = decodeManifest(*text);
    if (manifest.format != 1) refuse();
    Loaded loaded{.session = manifest.session.validated(), .assets = {}, .stereo = nullptr};

    if (loaded.session.stems.empty() && !manifest.stereoFile) return loaded; // "Audio" not needed
    const auto root = resolved(package);
    const auto audio = resolved(package / "Audio");
    if (!isInside(audio, root)) refuse(); // "Audio" is a link out of the package
    std::vector<PackageFile> files;
    for (const auto& stem : loaded.session.stems)
        files.push_back(packageFile(stem.fileName, audio));
    if (manifest.stereoFile) files.push_back(packageFile(*manifest.stereoFile, audio));
    checkBeforeCopying(files, io);

    const auto workspace = std::make_shared<const models::ProjectWorkspace>();
    PackageProgress report(files, 1, progress);
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto copy = copyOut(files[i], workspace, io);
        if (i < loaded.session.stems.size())
            loaded.assets[loaded.session.stems[i].id] = std::move(copy);
        else
            loaded.stereo = std::move(copy);
        report.done(files[i]);
    }
    return loaded;
}

} // namespace kovix::audio::MasterProjectStore
