// The preset library and single preset files: list, save, load, import and export. The files
// are small, so this work runs directly on the main thread.
#include "MasterModel.h"

#include "ErrorText.h"
#include "PresetFiles.h"

#include "DomainError.h"

#include <QStandardPaths>

#include <system_error>

namespace kovix::workflow {

namespace {

// Only the last extension is dropped, so "Loud.v2.kovimaster" shows as "Loud.v2".
QString fileBaseName(const std::filesystem::path& file) {
    return QString::fromStdString(file.stem().string());
}

// Import offers both .kovimaster and .json files, each passed through caseBlindPattern.
QStringList presetPatterns() {
    return {caseBlindPattern(QStringLiteral("*.kovimaster")),
            caseBlindPattern(QStringLiteral("*.json"))};
}

} // namespace

std::filesystem::path MasterModel::presetFolder() const {
    // An empty presetRoot falls back to KOVIXMaster/Presets below the generic data location.
    std::filesystem::path folder = files_.presetRoot;
    if (folder.empty())
        folder = std::filesystem::path(
                     QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         .toStdString()) /
                 "KOVIXMaster" / "Presets";
    std::error_code error;
    // create_directories also succeeds when the folder already exists, so only a real failure
    // throws here.
    std::filesystem::create_directories(folder, error);
    if (error)
        throw platform::posixError(error.value(), "Der Preset-Ordner „" + folder.string() +
                                                      "“ konnte nicht angelegt werden.");
    return folder;
}

models::Session MasterModel::presetSession() const {
    // The preset keeps the current sound and song, but is always stored in stereo mode without
    // stems.
    models::Session preset = session_;
    preset.mode = models::Mode::stereo;
    preset.stems.clear();
    return preset;
}

void MasterModel::refreshPresets() {
    try {
        QStringList paths;
        for (const auto& file : presets::list(presetFolder()))
            paths << QString::fromStdString(file.string());
        write(presets_, paths, &MasterModel::presetsChanged);
    } catch (...) {
        setError(errorText(std::current_exception()));
    }
}

void MasterModel::savePreset() {
    const auto cleaned = presets::cleanedName(presetName_);
    // cleanedName yields none only for an empty or whitespace-only name.
    if (!cleaned) {
        setError(QStringLiteral("Bitte einen Preset-Namen eingeben."));
        return;
    }
    try {
        // Saving under an existing name replaces that file.
        const auto file = presetFolder() / (cleaned->toStdString() + presets::extension);
        presets::write(file, presetSession());
        // The new file is selected only after the write succeeded.
        setSelectedPreset(QString::fromStdString(file.string()));
    } catch (...) {
        setError(errorText(std::current_exception()));
        return;
    }
    // The list is refreshed outside the try, so a failed save returns before it. The status shows
    // the typed name: "a/b" is reported as "a/b" while the file is "a-b.kovimaster".
    refreshPresets();
    setStatus(QStringLiteral("Preset gespeichert: ") + presetName_.trimmed());
}

void MasterModel::loadPreset(const std::filesystem::path& file) {
    models::Session loaded;
    try {
        // A read or decoding failure returns before any state changes, so the session stays as it
        // was.
        loaded = presets::read(file);
    } catch (...) {
        setError(errorText(std::current_exception()));
        return;
    }
    // Mode, stems and plug-in role stay those of the current session; everything else comes from
    // the preset.
    loaded.mode = session_.mode;
    loaded.stems = session_.stems;
    loaded.pluginRole = session_.pluginRole;
    // A held song file, or the stem sum in stem mode, keeps its own measurement: the preset's
    // stored song belongs to another mix.
    if (source_ || stemMode()) loaded.song = session_.song;
    // The stem selection is cleared before the new session is set.
    setSelectedStemID(std::nullopt);
    setSession(std::move(loaded));
    // "Warm.kovimaster" becomes the preset name "Warm".
    setPresetName(fileBaseName(file));
    changed();
    setStatus(QStringLiteral("Preset geladen: ") + presetName_);
}

void MasterModel::importPreset() {
    const auto chosen = askToOpen({.kind = PanelKind::preset, .filters = presetPatterns()});
    // Only the first chosen file is loaded, and a cancelled dialog does nothing.
    if (!chosen.empty()) loadPreset(chosen.front());
}

void MasterModel::exportPreset() {
    const auto cleaned = presets::cleanedName(presetName_);
    const auto destination =
        askToSave({.kind = PanelKind::presetFile,
                   .filters = {caseBlindPattern(QStringLiteral("*.kovimaster"))},
                   .proposedName = cleaned.value_or(QStringLiteral("Mein Master")) +
                                   QString::fromLatin1(presets::extension)});
    // A cancelled save dialog leaves everything unchanged.
    if (!destination) return;
    try {
        presets::write(*destination, presetSession());
    } catch (...) {
        setError(errorText(std::current_exception()));
        return;
    }
    setStatus(QStringLiteral("Preset-Datei exportiert."));
}

} // namespace kovix::workflow
