// WAV export of the song or the stem mix, and project packages: each runs as a background job
// over copies of the session and its audio; the model changes only when the job succeeds.
#include "BackgroundJobs.h"

#include "AudioFiles.h"
#include "MasterProjectStore.h"
#include "RealtimePreview.h"
#include "StemAudioCache.h"
#include "StemPreview.h"
#include "StemSum.h"

#include <utility>

namespace kovix::workflow {

namespace {

// Each filter list holds one pattern, made case-blind so that, for example, "SONG.WAV" still
// appears in a Linux dialog that filters by exact case.
QStringList wavPatterns() {
    return {caseBlindPattern(QStringLiteral("*.wav"))};
}

QStringList projectPatterns() {
    return {caseBlindPattern(QStringLiteral("*.koviproject"))};
}

// The application has no bypass control: a preset saved while the plug-in played "Original"
// must not export the song unprocessed.
models::Session exported(models::Session session) {
    // Changes only the copy passed by value; the model's own session keeps its bypass setting.
    session.settings.bypass = 0;
    return session;
}

// Marks a panel as open for as long as it runs.
class OpenPanel {
public:
    // std::exchange saves the flag's earlier value and sets it true, so a panel opened while
    // another is open restores true on return instead of clearing the outer panel's mark.
    explicit OpenPanel(bool& flag) : flag_(flag), outer_(std::exchange(flag, true)) {}
    ~OpenPanel() { flag_ = outer_; }
    OpenPanel(const OpenPanel&) = delete;
    OpenPanel& operator=(const OpenPanel&) = delete;

private:
    bool& flag_;
    bool outer_;
};

} // namespace

// While the modal panel runs, panelOpen_ is set, so openProjectURL and a handed-over package wait
// rather than start a job underneath the panel.
std::vector<std::filesystem::path> MasterModel::askToOpen(const PanelRequest& request) {
    const OpenPanel open(panelOpen_);
    return files_.panels->open(request);
}

std::optional<std::filesystem::path> MasterModel::askToSave(const PanelRequest& request) {
    const OpenPanel open(panelOpen_);
    return files_.panels->save(request);
}

void MasterModel::exportWAV() {
    if (busy_) return;
    // Stem mode exports the stem mix instead; the busy check above covers both paths.
    if (stemMode()) {
        exportStemWAV();
        return;
    }
    if (!source_) {
        setError(QStringLiteral(
            "Bitte einen Song als Datei laden. In der DAW kannst du direkt bouncen."));
        return;
    }
    // No job runs, so nothing that ends while the panel is open takes the song away.
    const auto destination =
        askToSave({.kind = PanelKind::wav,
                   .filters = wavPatterns(),
                   .proposedName = QString::fromStdString(source_->stem().string()) +
                                   QStringLiteral("-Master.wav")});
    if (!destination) return;
    // The job works on copies of the source, destination and bypass-cleared session, so edits made
    // meanwhile change nothing written; the done callback runs on the main thread only when the
    // job succeeded and the model still exists.
    run<models::ExportResult>(
        QStringLiteral("Master wird berechnet, normalisiert und geprüft …"),
        [source = *source_, destination = *destination,
         session = exported(session_)](const JobProgress& progress) {
            return audio::AudioFiles::exportMaster(source, destination, session, progress);
        },
        [this](models::ExportResult result) {
            write(exportSummary_, QString::fromStdString(result.summary()),
                  &MasterModel::exportSummaryChanged);
            setStatus(QStringLiteral("Export abgeschlossen und gemessen: ") +
                      QString::fromStdString(result.filename));
        });
}

void MasterModel::exportStemWAV() {
    // No stems means nothing to mix, so the user gets an error and no panel opens.
    if (session_.stems.empty()) {
        setError(QStringLiteral("Bitte zuerst Stems laden."));
        return;
    }
    const auto destination = askToSave({.kind = PanelKind::wav,
                                        .filters = wavPatterns(),
                                        .proposedName = QStringLiteral("Stem-Master.wav")});
    if (!destination) return;
    // The job captures its own copy of stemAssets_ as it is at this point.
    run<models::ExportResult>(
        QStringLiteral("Stems zusammenführen und Master exportieren …"),
        [session = exported(session_), assets = stemAssets_,
         destination = *destination](const JobProgress& progress) {
            return audio::AudioFiles::exportStems(session, assets, destination, progress);
        },
        [this](models::ExportResult result) {
            write(exportSummary_, QString::fromStdString(result.summary()),
                  &MasterModel::exportSummaryChanged);
            setStatus(QStringLiteral("Stem-Master exportiert und geprüft: ") +
                      QString::fromStdString(result.filename));
        });
}

void MasterModel::saveProject() {
    if (busy_) return;
    const auto destination = askToSave({.kind = PanelKind::projectSave,
                                        .filters = projectPatterns(),
                                        .proposedName = QStringLiteral("Mein Master.koviproject")});
    if (!destination) return;
    // run needs a value to deliver, so the save returns true; a failure arrives as an exception
    // and shows as an error instead.
    run<bool>(
        QStringLiteral("Projekt mit Audiodateien speichern …"),
        [destination = *destination, session = session_, assets = stemAssets_,
         stereo = stereoAsset_](const JobProgress& progress) {
            audio::MasterProjectStore::save(destination, session, assets, stereo, progress);
            return true;
        },
        [this](bool) {
            setStatus(QStringLiteral("Projekt einschließlich Audiodateien gespeichert."));
        });
}

void MasterModel::openProject() {
    if (busy_) return;
    const auto chosen = askToOpen({.kind = PanelKind::project, .filters = projectPatterns()});
    // Only the first chosen package opens; a cancelled panel returns an empty list and nothing
    // happens.
    if (!chosen.empty()) openProjectURL(chosen.front());
}

void MasterModel::openProjectURL(const std::filesystem::path& package) {
    // These checks repeat run's busy check because handed-over packages call this directly: the
    // plug-in never opens packages, and while a panel is open the call returns without a job.
    if (isPlugin() || busy_ || panelOpen_) return;
    run<audio::MasterProjectStore::Loaded>(
        QStringLiteral("Projekt und Audiodateien öffnen …"),
        [package](const JobProgress& progress) {
            // The copy fills the first half of the bar, the stems' decoding the second.
            auto loaded = audio::MasterProjectStore::load(
                package, [&](double fraction) { progress(fraction / 2); });
            // Stems that cannot play together fail here, before the model changes.
            if (loaded.session.mode == models::Mode::stems && !loaded.session.stems.empty())
                audio::StemAudioCache(loaded.session.stems, loaded.assets,
                                      [&](double fraction) { progress(0.5 + fraction / 2); });
            return loaded;
        },
        [this](audio::MasterProjectStore::Loaded loaded) {
            // Playback and both previews end before the swap, since they play the old audio.
            stop();
            preview_.reset();
            stemPreview_.reset();
            // startOver makes the loaded state the new base and drops every undo and redo step and
            // any pending commit, so undo cannot return to the previous project.
            history_.startOver([&] {
                stemAssets_ = std::move(loaded.assets);
                stereoAsset_ = loaded.stereo;
                source_ = stereoAsset_ ? std::optional(stereoAsset_->url()) : std::nullopt;
                setSession(std::move(loaded.session));
                // The song's measurements are kept as the stereo profile only for a stereo
                // project; otherwise it is cleared.
                stereoProfile_ = session_.mode == models::Mode::stereo
                                     ? session_.song
                                     : std::optional<models::Profile>();
                setSelectedStemID(std::nullopt);
            });
            changed();
            // A stereo preview is prepared only when the package brought a song file.
            if (!stemMode() && source_) preparePreview();
            setStatus(QStringLiteral(
                "Projekt geladen – Audiodateien und Einstellungen wiederhergestellt."));
        });
}

} // namespace kovix::workflow
