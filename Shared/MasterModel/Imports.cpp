// Bringing audio into the session and changing its shape: song and reference imports, the stem
// sum's analysis, stem imports, the stereo/stem mode and the edits of one stem. Analyses and
// decoding run as background jobs; the session and the asset table change only when a job
// succeeds.
#include "BackgroundJobs.h"

#include "AudioFiles.h"
#include "FileNameText.h"
#include "RealtimePreview.h"
#include "StemPreview.h"
#include "StemSum.h"

#include <algorithm>
#include <string>

namespace kovix::workflow {

namespace {

// Cap on the session's total stems, checked before an import changes anything: with 10 stems
// loaded, choosing 7 files gives 17 > 16, and the whole selection is refused.
constexpr std::size_t maximumStems = 16;
constexpr std::size_t maximumStemNameLength = 200;

// Turns each bare extension into a "*.ext" pattern passed through caseBlindPattern, one entry per
// extension, for an open panel's filters.
QStringList patterns(std::initializer_list<const char*> extensions) {
    QStringList list;
    for (const char* extension : extensions)
        list << caseBlindPattern(QStringLiteral("*.") + QString::fromLatin1(extension));
    return list;
}

} // namespace

// In stem mode a song import opens no panel and re-measures the current stem sum instead; a
// reference import still asks for a file.
void MasterModel::importAudio(bool reference) {
    if (busy_) return;
    if (stemMode() && !reference) {
        analyzeStemSum();
        return;
    }
    const auto chosen =
        askToOpen({.kind = PanelKind::audio,
                   .message = reference ? QStringLiteral("Referenzsong auswählen")
                                        : QStringLiteral("Ungemasterten Mix auswählen"),
                   .filters = patterns({"mp3", "wav", "aif", "aiff", "m4a"})});
    if (chosen.empty()) return;
    const std::filesystem::path file = chosen.front();
    commitHistory(); // pending edits become their own step before the import
    const QString subject = reference ? QStringLiteral("Referenz") : QStringLiteral("Song");
    // The analysis reads only its own copy of the path on the job thread; the session and the
    // fields below change only in the completion handler once the job succeeds.
    run<models::Profile>(
        subject + QStringLiteral(" wird analysiert …"),
        [file](const JobProgress& progress) { return audio::AudioFiles::analyze(file, progress); },
        [this, reference, file, subject](models::Profile profile) {
            history_.adopt([&] {
                if (reference) {
                    editSession([&](models::Session& s) { s.reference = profile; });
                } else {
                    // A new song replaces the old one's playback: the running preview stops and is
                    // dropped, the position returns to 0 and the duration becomes the profile's
                    // length in seconds.
                    stop();
                    preview_.reset();
                    position_ = 0;
                    duration_ = profile.seconds;
                    source_ = file;
                    stereoAsset_ = std::make_shared<const models::AudioAsset>(file);
                    // Kept apart from the session so setMode can bring the song profile back after
                    // stem mode without analysing the file again.
                    stereoProfile_ = profile;
                    editSession([&](models::Session& s) { s.song = profile; });
                    if (!isPlugin()) preparePreview();
                }
                setStatus(subject + QStringLiteral(" analysiert: ") +
                          QString::fromStdString(profile.name));
                storeMetadata();
            });
        });
}

void MasterModel::analyzeStemSum() {
    if (busy_) return;
    if (session_.stems.empty()) {
        setError(QStringLiteral("Bitte zuerst Stems laden."));
        return;
    }
    run<models::Profile>(
        QStringLiteral("Aktuelle Stem-Summe wird vor dem Master analysiert …"),
        [session = session_, assets = stemAssets_](const JobProgress& progress) {
            return audio::AudioFiles::analyzeStems(session, assets, progress);
        },
        [this](models::Profile profile) {
            // Only the song profile is replaced: editSession copies the session as it is now, so
            // edits made while the job ran are kept.
            editSession([&](models::Session& s) { s.song = std::move(profile); });
            storeMetadata();
            setStatus(QStringLiteral(
                "Stem-Summe analysiert. Der Vorschlag bearbeitet die gemeinsame Master-Summe."));
        });
}

void MasterModel::importStems() {
    if (isPlugin() || busy_) return;
    const auto chosen = askToOpen(
        {.kind = PanelKind::audioFiles,
         .message = QStringLiteral(
             "Stems mit gleichem Startpunkt und gleicher Abtastrate auswählen (maximal 16)."),
         .filters = patterns({"wav", "aif", "aiff", "mp3", "m4a"}),
         .multiple = true});
    if (chosen.empty()) return;
    if (session_.stems.size() + chosen.size() > maximumStems) {
        setError(QStringLiteral("Es sind maximal 16 Stems möglich."));
        return;
    }
    // Playback stops and the stem preview is dropped before the job starts, since that preview was
    // built from the old set of stems.
    stop();
    stemPreview_.reset();
    // The new stems are added to copies; session_ and stemAssets_ stay as they were until the job
    // succeeds, so a failed analysis leaves no trace of them.
    models::Session session = session_;
    session.mode = models::Mode::stems;
    models::AudioAssets assets = stemAssets_;
    for (const auto& file : chosen) {
        // Counted in characters (code points), so a cut never splits one.
        std::u32string name = QString::fromStdString(file.stem().string()).toStdU32String();
        // For example, a 250-character base name keeps its first 200 characters.
        if (name.size() > maximumStemNameLength) name.resize(maximumStemNameLength);
        models::StemTrack stem(QString::fromStdU32String(name).toStdString(),
                               models::fileNameText(file));
        assets[stem.id] = std::make_shared<const models::AudioAsset>(file);
        session.stems.push_back(std::move(stem));
    }
    run<models::Profile>(
        QStringLiteral("Stems laden und gemeinsame Summe analysieren …"),
        [session, assets](const JobProgress& progress) {
            return audio::AudioFiles::analyzeStems(session, assets, progress);
        },
        [this, session, assets](models::Profile profile) {
            // A preview started while the stems loaded would keep playing the old material.
            stop();
            // The assets are in place before the session naming the new stems is written, and the
            // song profile follows as a second write.
            stemAssets_ = assets;
            setSession(session);
            editSession([&](models::Session& s) { s.song = std::move(profile); });
            setSelectedStemID(std::nullopt);
            changed();
            setStatus(QStringLiteral(
                "Stems geladen. Master-Summe oder einen Stem zur Bearbeitung wählen."));
        });
}

void MasterModel::setMode(models::Mode mode) {
    // While a job runs, also the switch is ignored: it may start the song's analysis.
    if (isPlugin() || busy_ || mode == models::Mode::unknown || session_.mode == mode) return;
    stop();
    const bool stems = mode == models::Mode::stems;
    editSession([&](models::Session& s) {
        s.mode = mode;
        // Entering stem mode clears the song profile, which the stem sum has not yet given;
        // leaving it restores the stereo profile set aside, which may itself be empty.
        s.song = stems ? std::nullopt : stereoProfile_;
    });
    setSelectedStemID(std::nullopt);
    // The duration follows the preview of the mode now shown, or 0 when that preview has not been
    // built.
    if (stems)
        duration_ = stemPreview_ ? stemPreview_->duration() : 0;
    else
        duration_ = preview_ ? preview_->duration() : 0;
    changed();
    if (stems) {
        setStatus(
            QStringLiteral("Stems mit gemeinsamem Startpunkt laden. Kürzere Dateien werden "
                           "am Ende mit Stille ergänzt."));
        return;
    }
    setStatus(QStringLiteral("Stereo-Mastering aktiv."));
    // A new analysis runs only when no stereo profile is kept but a song file is known; with no
    // file, nothing is analysed.
    if (stereoProfile_ || !source_) return;
    run<models::Profile>(
        QStringLiteral("Stereo-Song analysieren …"),
        [file = *source_](const JobProgress& progress) {
            return audio::AudioFiles::analyze(file, progress);
        },
        [this](models::Profile profile) {
            stereoProfile_ = profile;
            editSession([&](models::Session& s) { s.song = std::move(profile); });
        });
}

// The id is taken by value: a caller may name it by a reference into the session it replaces.
void MasterModel::updateStem(models::Uuid id, const std::function<void(models::StemTrack&)>& edit) {
    const auto& stems = session_.stems;
    const auto found =
        std::find_if(stems.begin(), stems.end(), [&](const auto& stem) { return stem.id == id; });
    if (found == stems.end()) return;
    // The edit works on a copy: if it leaves the stem invalid, the session is not written at all.
    models::StemTrack edited = *found;
    edit(edited);
    if (!edited.valid()) return;
    // The index found in session_ also points at this stem in the copy editSession hands over,
    // which starts equal to session_.
    const auto index = static_cast<std::size_t>(found - stems.begin());
    editSession([&](models::Session& s) {
        s.stems[index] = std::move(edited);
        s.song.reset();
    });
    changed();
}

void MasterModel::removeStem(models::Uuid id) {
    // Unlike updateStem, an unknown id still stops playback, drops the stem preview and clears the
    // song profile.
    stop();
    stemPreview_.reset();
    editSession([&](models::Session& s) {
        std::erase_if(s.stems, [&](const auto& stem) { return stem.id == id; });
        s.song.reset();
    });
    if (selectedStemID_ == id) setSelectedStemID(std::nullopt);
    changed();
}

} // namespace kovix::workflow
