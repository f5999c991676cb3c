// The workflow model behind the main window, one per application and one per plug-in view: it
// owns the mastering session, its edit history, the meter and signal readouts and the exchange
// with the effect unit, and runs the window's commands.
//
// Threads: everything runs on the main thread. Time and scheduling come only through the
// MainLoop given at construction; the unit's host-side changes are learned by polling it on a
// 0.1 s timer, and the unit's readings are plain reads of values its render thread writes.
//
// Publishing: every published field has one change signal, sent on every write, also when the
// value is equal. The session has one write path, setSession(), which announces the write and
// then runs the history hook. Commands report in status or error and never throw.
#pragma once

#include "EditHistory.h"
#include "FileServices.h"
#include "MainLoop.h"
#include "PreviewState.h"

#include "AudioAsset.h"
#include "MasterAudioUnit.h"
#include "PlaybackReadout.h"
#include "PluginSignalReadout.h"
#include "Profile.h"
#include "Session.h"
#include "StateDictionary.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace kovix::audio {
class RealtimePreview;
class StemPreview;
} // namespace kovix::audio

namespace kovix::workflow {

class MasterModel final : public QObject {
    Q_OBJECT

public:
    // The application passes no unit; the plug-in passes its unit, which the model then keeps
    // for its whole life and which must use the same main loop. Construction takes the unit's
    // session (snapshot, else valid stored state, else the defaults) with the engine's current
    // parameter values and makes it the base of the edit history; it hands nothing to the unit.
    explicit MasterModel(std::shared_ptr<MainLoop> loop,
                         std::shared_ptr<audiounit::MasterAudioUnit> unit = nullptr,
                         QObject* parent = nullptr);
    // The same with the file side's panels, preset folder, hand-over and audio output given.
    MasterModel(std::shared_ptr<MainLoop> loop, std::shared_ptr<audiounit::MasterAudioUnit> unit,
                FileServices files, QObject* parent = nullptr);
    // Cancels a running background job and waits for it to unwind, which takes one block of its
    // work: a destination it had not replaced stays as it was, and no work file is left. A
    // preview being built is abandoned too.
    ~MasterModel() override;

    // ---- Published fields
    const models::Session& session() const noexcept { return session_; }
    // The one write path of the session: announces the write, then runs the history hook.
    void setSession(models::Session session);
    bool busy() const noexcept { return busy_; }
    double progress() const noexcept { return progress_; }
    const QString& status() const noexcept { return status_; }
    const std::optional<QString>& error() const noexcept { return error_; }
    void clearError();
    const QString& presetName() const noexcept { return presetName_; }
    void setPresetName(const QString& name);
    const QStringList& presets() const noexcept { return presets_; }
    const QString& selectedPreset() const noexcept { return selectedPreset_; }
    void setSelectedPreset(const QString& path);
    bool analyzing() const noexcept { return analyzing_; }
    const QString& analysisMessage() const noexcept { return analysisMessage_; }
    PreviewState playing() const noexcept { return playing_; }
    const QString& exportSummary() const noexcept { return exportSummary_; }
    bool monitorMono() const noexcept { return monitorMono_; }
    void setMonitorMono(bool on);
    bool matchLoudness() const noexcept { return matchLoudness_; }
    void setMatchLoudness(bool on);
    bool auditionMaster() const noexcept { return auditionMaster_; }
    bool paused() const noexcept { return paused_; }
    bool startingPlayback() const noexcept { return startingPlayback_; }
    const std::optional<models::Uuid>& selectedStemID() const noexcept { return selectedStemID_; }
    void setSelectedStemID(std::optional<models::Uuid> id);
    bool canUndo() const noexcept { return history_.canUndo(); }
    bool canRedo() const noexcept { return history_.canRedo(); }

    // ---- Meter fields the poll writes (not published: the readouts publish)
    float reduction() const noexcept { return reduction_; }
    float outputRMS() const noexcept { return outputRMS_; }
    float outputLUFS() const noexcept { return outputLUFS_; }
    float outputPeak() const noexcept { return outputPeak_; }
    double position() const noexcept { return position_; }
    double duration() const noexcept { return duration_; }
    // The master, or the selected stem in stem mode.
    const readouts::PlaybackReadout& readout() const noexcept { return readout_; }
    // The stem sum.
    const readouts::PlaybackReadout& sumReadout() const noexcept { return sumReadout_; }
    const readouts::PluginSignalReadout& signalReadout() const noexcept { return signalReadout_; }
    const audiounit::MasterAudioUnit* unit() const noexcept { return unit_.get(); }

    // ---- What is being edited
    bool isPlugin() const noexcept { return unit_ != nullptr; }
    bool stemMode() const noexcept;
    bool pluginStem() const noexcept;
    // In stem mode, the index of the selected stem, if it still exists.
    std::optional<std::size_t> stemIndex() const noexcept;
    bool editingStem() const noexcept { return pluginStem() || stemIndex().has_value(); }
    QString editingName() const;
    // The selected stem's fields, else the session's own. The setters write the session once
    // (a stem's edit then clears the song profile with a second write) and do not run the
    // change step: their callers do.
    const std::vector<models::EQBand>& editEQ() const noexcept;
    void setEditEQ(std::vector<models::EQBand> bands);
    const models::Settings& editSettings() const noexcept;
    void setEditSettings(const models::Settings& settings);
    const models::DynamicsSettings& editDynamics() const noexcept;
    // Ignores times that are not valid.
    void setEditDynamics(const models::DynamicsSettings& dynamics);
    // The rate the EQ plot draws at: the running preview's, else the unit's bus, else 48 kHz.
    double graphSampleRate() const;

    // ---- The change step and the hand-over to the unit
    // Clamps the settings, hands the session to the unit, stores it as the plug-in state and
    // brings the running preview in line.
    void changed();
    // Plug-in only: the session becomes the unit's saved document.
    void storeMetadata();
    // Writes the WAV export options and runs the change step, so the plug-in's saved document
    // follows them like every other edit.
    void setExportOptions(const models::ExportOptions& options);

    // ---- Edit history: one step per burst of edits, at most 100
    void undo();
    void redo();
    // Pending edits become their own undo step now, not joined with the edits that follow.
    void commitHistory() { history_.commit(); }

    // ---- Suggestion and live analysis
    void suggest();
    // After an edit of influence, targets, loudness mode or dynamics preservation.
    void suggestionChanged();
    // Plug-in only: starts measuring the host's signal, or stops and takes it as the song.
    void liveAnalysis();

    // ---- Sound of what is being edited
    void reset();
    // The band commands ignore invalid indices and bands, a seventeenth band and the removal of
    // the last band.
    void setBand(int index, const models::EQBand& band);
    std::optional<int> addBand(double frequency = 1000, double gain = 0);
    void removeBand(int index);
    void resetBand(int index);
    void resetEQ();
    // Plug-in only; ignores `unknown`.
    void setPluginRole(models::PluginRole role);

    // ---- Playback
    // Stops playback, drops pending preview builds and resets the readouts.
    void stop();
    // Application: plays the chain ("Master") or the unprocessed mix ("Original"), building
    // the preview first when needed. Plug-in: sets the session's bypass.
    void listen(bool master);
    // Pauses a playing preview, resumes a paused one.
    void pausePlayback();
    // Restarts every output meter; playback and analyses stay.
    void resetMeters();
    bool hearingMaster() const noexcept;

    // ---- Imports, stems and mode (the long work runs as a background job)
    // Every command here and below that would start a job does nothing while one runs.
    void importAudio(bool reference);
    void analyzeStemSum();
    void importStems();
    // Application only; ignores `unknown`.
    void setMode(models::Mode mode);
    // Drops an edit that makes the stem invalid.
    void updateStem(models::Uuid id, const std::function<void(models::StemTrack&)>& edit);
    void removeStem(models::Uuid id);

    // ---- Presets, WAV export and project packages
    void savePreset();
    void loadPreset(const std::filesystem::path& file);
    void importPreset();
    void exportPreset();
    void exportWAV();
    void saveProject();
    void openProject();
    // Ignored in the plug-in, while a job runs and while a panel is open (whose event loop
    // would deliver it into the middle of another command).
    void openProjectURL(const std::filesystem::path& package);
    // A package handed over by a launch (application only): a path whose name is no package's
    // gets an alert that only packages open this way; while a job runs or a panel is open, the
    // package waits, with a status saying so, and opens once the model is free. One waits at a
    // time (a later one takes its place); it goes with the model.
    void openHandedOverProject(const std::filesystem::path& package);
    // The library folder (created when needed); throws a DomainError.
    std::filesystem::path presetFolder() const;

signals:
    void sessionChanged();
    void busyChanged();
    void progressChanged();
    void statusChanged();
    void errorChanged();
    void presetNameChanged();
    void presetsChanged();
    void selectedPresetChanged();
    void analyzingChanged();
    void analysisMessageChanged();
    void playingChanged();
    void exportSummaryChanged();
    void monitorMonoChanged();
    void matchLoudnessChanged();
    void auditionMasterChanged();
    void pausedChanged();
    void startingPlaybackChanged();
    void selectedStemIDChanged();
    void canUndoChanged();
    void canRedoChanged();

private:
    // Stores and announces a published field.
    template <class T>
    void write(T& field, T value, void (MasterModel::*changedSignal)()) {
        field = std::move(value);
        (this->*changedSignal)();
    }
    void setStatus(const QString& text) { write(status_, text, &MasterModel::statusChanged); }
    void setError(const QString& text) { write(error_, {text}, &MasterModel::errorChanged); }
    // One write of the session: a copy, edited, through setSession().
    void editSession(const std::function<void(models::Session&)>& edit);
    // One write of a field of the edited channel.
    template <class Field>
    void writeEdited(Field models::StemTrack::*stemField, Field models::Session::*sessionField,
                     Field value);

    void publishAudio();

    // Background jobs, one at a time: a start while one runs is ignored. The work runs on a
    // thread of its own over copies and stops at its next block when cancelled; its outcome and
    // its throttled progress come back through the hand-over and reach a living model only.
    using JobProgress = std::function<void(double fraction)>;
    template <class T>
    void run(const QString& statusText, std::function<T(const JobProgress&)> work,
             std::function<void(T)> done);
    // Starts the job's thread, or ends the job with an error when the system gives none.
    void startJob(std::function<void()> job);
    void finishJob(const std::exception_ptr& failure);
    void exportStemWAV();
    // The modal panels. Their event loop runs other events meanwhile: job outcomes arrive, and
    // handed-over packages are refused while `panelOpen_` is set.
    std::vector<std::filesystem::path> askToOpen(const PanelRequest& request);
    std::optional<std::filesystem::path> askToSave(const PanelRequest& request);
    models::Session presetSession() const;
    void preparePreview();
    void prepareStems();
    void startPreview(bool master);
    platform::Executor deliverer() const;
    void bandHandOver();
    void refreshPresets();
    void resetReadouts();

    // Edit history
    void restoreHistory(models::Session restored);

    // The poll
    void tick();
    void openPendingProject();
    void adoptRestoredState();
    void adoptHostAutomation();
    void adoptHostSession(models::Session session);
    void readUnitMeters();
    void showAnalysisProgress();
    void feedMasterReadout();

    // Previews
    void updatePreview();
    void stopPreviews();
    void dropStemPreview();
    std::optional<double> previewSampleRate() const;
    void pollStereoPreview();
    void pollStemPreview();
    void dropLostPreviews();

    std::shared_ptr<MainLoop> loop_;
    std::shared_ptr<audiounit::MasterAudioUnit> unit_;

    models::Session session_;
    bool busy_ = false;
    double progress_ = 0;
    QString status_ =
        QStringLiteral("Song und Referenz laden – oder in der DAW die Analyse starten.");
    std::optional<QString> error_;
    QString presetName_ = QStringLiteral("Mein Master");
    QStringList presets_;
    QString selectedPreset_;
    bool analyzing_ = false;
    QString analysisMessage_;
    float reduction_ = 0;
    float outputRMS_ = -180;
    float outputLUFS_ = -180;
    float outputPeak_ = -180;
    PreviewState playing_ = PreviewState::stopped;
    QString exportSummary_;
    bool monitorMono_ = false;
    bool matchLoudness_ = false;
    bool auditionMaster_ = true;
    bool paused_ = false;
    double position_ = 0;
    double duration_ = 0;
    bool startingPlayback_ = false;
    readouts::PlaybackReadout readout_;
    readouts::PlaybackReadout sumReadout_;
    readouts::PluginSignalReadout signalReadout_;
    std::uint64_t lastParameterRevision_ = 0;
    std::optional<models::Uuid> selectedStemID_;

    EditHistory history_; // follows session_

    models::Session publishedSession_; // baseline of the next hand-over to the unit
    std::unique_ptr<RepeatingTimer> timer_;
    std::int64_t playbackRequest_ = 0; // raised by every preview build and stop
    std::stop_source previewBuild_;    // stops the current preview build
    bool playWhenPrepared_ = false;
    std::optional<platform::StateBytes> lastMetadata_; // the unit's stored state already seen

    // The file side
    FileServices files_;
    bool panelOpen_ = false;
    std::optional<std::filesystem::path> pendingProject_; // handed over while not free
    std::unique_ptr<JobThreads> jobs_;
    std::optional<std::filesystem::path> source_; // the song file of stereo mode
    std::shared_ptr<const models::AudioAsset> stereoAsset_;
    std::optional<models::Profile> stereoProfile_; // set aside while stem mode shows the sum
    models::AudioAssets stemAssets_;               // kept for removed stems, so undo finds them
    std::shared_ptr<audio::RealtimePreview> preview_;
    std::shared_ptr<audio::StemPreview> stemPreview_;
};

} // namespace kovix::workflow
