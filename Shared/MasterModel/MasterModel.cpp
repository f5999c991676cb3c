// Construction and end, the published fields, what is being edited, the change step and the
// hand-over to the effect unit.
#include "MasterModel.h"

#include "JobThreads.h"

#include "RealtimePreview.h"
#include "StemPreview.h"
#include "StoredSession.h"

#include <algorithm>

namespace kovix::workflow {

using namespace std::chrono_literals;

namespace {

// Without a unit the session is the defaults; with one, the snapshot wins, then stored state that
// storedSession can read, else the defaults, and readSession applies to whichever was chosen.
models::Session startingSession(audiounit::MasterAudioUnit* unit) {
    if (!unit) return {};
    models::Session session;
    if (auto snapshot = unit->sessionSnapshot())
        session = std::move(*snapshot);
    else if (const auto stored = unit->metadata())
        session = storedSession(*stored).value_or(models::Session());
    return unit->readSession(session);
}

} // namespace

MasterModel::MasterModel(std::shared_ptr<MainLoop> loop,
                         std::shared_ptr<audiounit::MasterAudioUnit> unit, QObject* parent)
    : MasterModel(std::move(loop), std::move(unit), FileServices(), parent) {}

// Members start in declaration order: session_ is set before history_ and publishedSession_ copy
// it, and files_ before jobs_ reads its startJobThread.
MasterModel::MasterModel(std::shared_ptr<MainLoop> loop,
                         std::shared_ptr<audiounit::MasterAudioUnit> unit, FileServices files,
                         QObject* parent)
    : QObject(parent),
      loop_(std::move(loop)),
      unit_(std::move(unit)),
      session_(startingSession(unit_.get())),
      signalReadout_([loop = loop_] { return loop->now(); }),
      history_(
          session_, loop_,
          {.canUndoWritten = [this] { emit canUndoChanged(); },
           .canRedoWritten = [this] { emit canRedoChanged(); },
           .restore = [this](models::Session restored) { restoreHistory(std::move(restored)); }}),
      publishedSession_(session_),
      files_(std::move(files)),
      jobs_(std::make_unique<JobThreads>(files_.startJobThread)) {
    if (unit_) {
        // Starting from the unit's current revision keeps the first poll from taking the state
        // construction already read as a host change.
        lastParameterRevision_ = unit_->parameterRevision();
        lastMetadata_ = unit_->metadata(); // what construction considered counts as seen
    }
    refreshPresets();
    // The poll timer starts last, once every member it reads is in place.
    timer_ = loop_->repeat(100ms, [this] { tick(); });
}

MasterModel::~MasterModel() {
    jobs_->cancelAndWait(); // its outcome then finds no model and is dropped
    previewBuild_.request_stop();
    if (analyzing_) unit_->stopAnalysis();
    timer_.reset();
    stopPreviews();
}

// ---- Published fields

void MasterModel::setSession(models::Session session) {
    session_ = std::move(session);
    emit sessionChanged();
    history_.sessionWritten();
}

void MasterModel::editSession(const std::function<void(models::Session&)>& edit) {
    // Each call is one write with one sessionChanged, even when the edit leaves the copy
    // unchanged.
    models::Session edited = session_;
    edit(edited);
    setSession(std::move(edited));
}

void MasterModel::clearError() {
    write(error_, std::optional<QString>(), &MasterModel::errorChanged);
}

void MasterModel::setPresetName(const QString& name) {
    write(presetName_, name, &MasterModel::presetNameChanged);
}

void MasterModel::setSelectedPreset(const QString& path) {
    write(selectedPreset_, path, &MasterModel::selectedPresetChanged);
}

void MasterModel::setMonitorMono(bool on) {
    write(monitorMono_, on, &MasterModel::monitorMonoChanged);
    // Mono monitoring goes to the unit directly; it is not part of the session.
    if (unit_) unit_->setMonitorMono(on);
    updatePreview();
}

void MasterModel::setMatchLoudness(bool on) {
    write(matchLoudness_, on, &MasterModel::matchLoudnessChanged);
    updatePreview();
}

void MasterModel::setSelectedStemID(std::optional<models::Uuid> id) {
    write(selectedStemID_, std::move(id), &MasterModel::selectedStemIDChanged);
}

// ---- What is being edited

bool MasterModel::stemMode() const noexcept {
    // The plug-in never counts as stem mode, whatever the session's mode says.
    return !isPlugin() && session_.mode == models::Mode::stems;
}

bool MasterModel::pluginStem() const noexcept {
    return isPlugin() && session_.pluginRole == models::PluginRole::stem;
}

std::optional<std::size_t> MasterModel::stemIndex() const noexcept {
    // A selected id whose stem was removed yields no index, so the edit accessors fall back to the
    // session's own fields.
    if (!stemMode() || !selectedStemID_) return std::nullopt;
    const auto& stems = session_.stems;
    const auto found = std::find_if(stems.begin(), stems.end(),
                                    [&](const auto& stem) { return stem.id == *selectedStemID_; });
    if (found == stems.end()) return std::nullopt;
    return static_cast<std::size_t>(found - stems.begin());
}

QString MasterModel::editingName() const {
    // A selected stem shows its own name; otherwise the plug-in's stem role or the master sum
    // names what is edited.
    if (const auto index = stemIndex()) return QString::fromStdString(session_.stems[*index].name);
    return pluginStem() ? QStringLiteral("Stem / Einzelspur") : QStringLiteral("Master-Summe");
}

// The reference points into session_ and holds only until the next session write.
const std::vector<models::EQBand>& MasterModel::editEQ() const noexcept {
    const auto index = stemIndex();
    return index ? session_.stems[*index].eq : session_.eq;
}

const models::Settings& MasterModel::editSettings() const noexcept {
    const auto index = stemIndex();
    return index ? session_.stems[*index].settings : session_.settings;
}

const models::DynamicsSettings& MasterModel::editDynamics() const noexcept {
    const auto index = stemIndex();
    return index ? session_.stems[*index].dynamics : session_.dynamics;
}

// A stem's edit also clears the song profile, which measured the old stem sum.
template <class Field>
void MasterModel::writeEdited(Field models::StemTrack::*stemField,
                              Field models::Session::*sessionField, Field value) {
    // The index is taken once before both writes, which therefore send two sessionChanged signals
    // and run the history hook twice.
    const auto stem = stemIndex();
    if (!stem) {
        editSession([&](models::Session& s) { s.*sessionField = std::move(value); });
        return;
    }
    editSession([&](models::Session& s) { s.stems[*stem].*stemField = std::move(value); });
    editSession([](models::Session& s) { s.song.reset(); });
}

void MasterModel::setEditEQ(std::vector<models::EQBand> bands) {
    writeEdited(&models::StemTrack::eq, &models::Session::eq, std::move(bands));
}

void MasterModel::setEditSettings(const models::Settings& settings) {
    writeEdited(&models::StemTrack::settings, &models::Session::settings, settings);
}

void MasterModel::setEditDynamics(const models::DynamicsSettings& dynamics) {
    if (!dynamics.valid()) return;
    writeEdited(&models::StemTrack::dynamics, &models::Session::dynamics, dynamics);
}

double MasterModel::graphSampleRate() const {
    if (const auto rate = previewSampleRate()) return *rate;
    // Without a running preview, the plug-in uses the rate of its first output bus.
    if (unit_) return unit_->outputBusses()[0].format().sampleRate;
    return 48000;
}

// ---- The change step and the hand-over

void MasterModel::changed() {
    const models::Settings normalised = session_.settings.clamped();
    // Settings are written back only when clamping changed them, so an in-range edit costs no
    // extra write.
    if (!(normalised == session_.settings))
        editSession([&](models::Session& s) { s.settings = normalised; });
    publishAudio();
    storeMetadata();
    updatePreview();
}

void MasterModel::setExportOptions(const models::ExportOptions& options) {
    editSession([&](models::Session& s) { s.exportOptions = options; });
    changed();
}

void MasterModel::publishAudio() {
    if (unit_) {
        // The revision this hand-over moves is the model's own, not a host change. A host
        // change made since the last poll stays unseen, so the poll still adopts it.
        const bool hostChangePending = unit_->parameterRevision() != lastParameterRevision_;
        unit_->publish(session_, publishedSession_);
        // Example: the last seen revision is 5, the host moves it to 6 before this call, and
        // publish moves it to 7; the pending change keeps 5 recorded, so the next poll sees the
        // difference and adopts the host's change.
        if (!hostChangePending) lastParameterRevision_ = unit_->parameterRevision();
    } else {
        // Without a unit, no revision is tracked.
        lastParameterRevision_ = 0;
    }
    // The unit was given the previous baseline alongside the new session; from here on, the new
    // session is the baseline.
    publishedSession_ = session_;
}

void MasterModel::storeMetadata() {
    if (!unit_) return;
    unit_->setSessionSnapshot(session_);
    // The unit's stored state is recorded right after writing it, so the poll counts this write as
    // already seen.
    lastMetadata_ = unit_->metadata();
}

} // namespace kovix::workflow
