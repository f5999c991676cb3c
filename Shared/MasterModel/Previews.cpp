// Playback: the song preview and the stem preview are built off the main thread, kept in step
// with every edit, started, paused and stopped here. A build whose request number is no longer
// current is dropped when it arrives; stopping also cancels it, so it ends at its next block
// instead of holding up the queue the next build waits in. In the plug-in the host
// plays; listening only switches the bypass and stopping only resets the state and readouts.
#include "MasterModel.h"

#include "AudioOutputError.h"
#include "ErrorText.h"
#include "RealtimePreview.h"
#include "StemIDs.h"
#include "StemPreview.h"

#include "KMEngine.h"
#include "KernelBinding.h"

#include <QPointer>

namespace kovix::workflow {

namespace {

// Never yields paused; only pausePlayback publishes that state.
PreviewState choice(bool master) {
    return master ? PreviewState::master : PreviewState::original;
}

} // namespace

platform::Executor MasterModel::deliverer() const {
    // A deliver function from files_ takes precedence. Otherwise results are posted to loop_, so
    // callbacks run on the loop's thread rather than the builder's.
    if (files_.deliver) return files_.deliver;
    return [loop = loop_](std::function<void()> work) { loop->post(std::move(work)); };
}

bool MasterModel::hearingMaster() const noexcept {
    // In the plug-in the bypass parameter decides: below 0.5 the master is heard.
    return isPlugin() ? session_.settings.bypass < 0.5f : auditionMaster_;
}

void MasterModel::stop() {
    ++playbackRequest_;           // a preview build under way is dropped when it arrives,
    previewBuild_.request_stop(); // and stops at its next block
    // Clearing startingPlayback_ lets preparePreview and prepareStems start again, since both
    // return while it is set.
    write(startingPlayback_, false, &MasterModel::startingPlaybackChanged);
    // A pending play request is forgotten, so no start can follow a stop.
    playWhenPrepared_ = false;
    stopPreviews();
    write(playing_, PreviewState::stopped, &MasterModel::playingChanged);
    write(paused_, false, &MasterModel::pausedChanged);
    // Position goes to 0 after the previews halted, and resetReadouts then writes it out.
    position_ = 0;
    setStatus(QStringLiteral("Wiedergabe gestoppt."));
    resetReadouts();
}

void MasterModel::resetReadouts() {
    // Peak, RMS and LUFS read -180 dB (silence) and reduction 0, while position and duration keep
    // the model's current values.
    readout_.update(-180, 0, position_, duration_, -180, -180);
    sumReadout_.update(-180, 0, position_, duration_, -180, -180);
}

void MasterModel::stopPreviews() {
    // Only playback halts; the built previews stay, so a later listen plays without a rebuild.
    if (preview_) preview_->stop();
    if (stemPreview_) stemPreview_->stop();
}

void MasterModel::dropStemPreview() {
    stemPreview_.reset();
}

std::optional<double> MasterModel::previewSampleRate() const {
    // In stem mode without a stem preview this falls through to the song preview's rate if one
    // exists.
    if (stemMode() && stemPreview_) return stemPreview_->cache().sampleRate();
    if (preview_) return preview_->sampleRate();
    return std::nullopt;
}

void MasterModel::preparePreview() {
    // startingPlayback_ is shared by song and stem builds, so no song build starts while a stem
    // build runs.
    if (startingPlayback_ || !source_ || preview_) return;
    write(startingPlayback_, true, &MasterModel::startingPlaybackChanged);
    // The number ties the callback to this build. Any later stop or build raises it, and the
    // result is then discarded.
    const std::int64_t request = ++playbackRequest_;
    // A fresh stop_source is needed because stop() may have stopped the previous one, and its
    // token would cancel this build at once.
    previewBuild_ = std::stop_source();
    setStatus(QStringLiteral("Song wird für die Echtzeit-Wiedergabe zwischengespeichert …"));
    audio::RealtimePreview::create(
        *source_,
        [model = QPointer<MasterModel>(this),
         request](audio::PreviewResult<audio::RealtimePreview> result) {
            if (!model || model->playbackRequest_ != request) return;
            // The flag is cleared only for the current request, so a stale result never resets a
            // newer build's flag.
            model->write(model->startingPlayback_, false, &MasterModel::startingPlaybackChanged);
            if (result.error()) {
                model->playWhenPrepared_ = false;
                model->setError(errorText(result.error()));
                model->setStatus(
                    QStringLiteral("Die Hörvorschau konnte nicht vorbereitet werden."));
                return;
            }
            model->preview_ = result.get();
            // Edits made during the build are applied before the preview can play.
            model->updatePreview();
            if (model->playWhenPrepared_) {
                model->playWhenPrepared_ = false;
                // Plays the choice held now. A second listen during the build stores its choice
                // and finds the build running, so the latest choice wins.
                model->startPreview(model->auditionMaster_);
                model->setStatus(QStringLiteral(
                    "Echtzeit aktiv – Original/Master und Klangregler wirken sofort."));
            } else if (!model->busy_) {
                model->setStatus(QStringLiteral(
                    "Hörvorschau bereit. Original oder Master zum Abspielen wählen."));
            }
        },
        {deliverer(), files_.makeOutput, {}, previewBuild_.get_token()});
}

void MasterModel::prepareStems() {
    // Returns outside stem mode, while any build runs, or with no stems.
    if (!stemMode() || startingPlayback_ || session_.stems.empty()) return;
    write(startingPlayback_, true, &MasterModel::startingPlaybackChanged);
    const std::int64_t request = ++playbackRequest_;
    previewBuild_ = std::stop_source();
    // The build works on a copy, and its stem IDs are compared later against the live session.
    const models::Session built = session_;
    setStatus(QStringLiteral("Gemeinsame Stem-Hörvorschau wird vorbereitet …"));
    audio::StemPreview::create(
        built, stemAssets_, auditionMaster_,
        [model = QPointer<MasterModel>(this), request,
         ids = stemIDs(built)](audio::PreviewResult<audio::StemPreview> result) {
            if (!model || model->playbackRequest_ != request) return;
            model->write(model->startingPlayback_, false, &MasterModel::startingPlaybackChanged);
            // Leaving stem mode during the build drops the result after the flag is cleared.
            if (!model->stemMode()) return;
            // Only the stem IDs are compared. Other edits made meanwhile reach the preview through
            // updatePreview below.
            if (stemIDs(model->session_) != ids) {
                model->prepareStems(); // stems changed while building: build the current ones
                return;
            }
            if (result.error()) {
                model->setError(errorText(result.error()));
                model->playWhenPrepared_ = false;
                model->setStatus(QStringLiteral("Stem-Vorschau konnte nicht vorbereitet werden."));
                return;
            }
            model->stemPreview_ = result.get();
            // The duration is taken at once so readouts show it before the next poll.
            model->duration_ = model->stemPreview_->duration();
            model->updatePreview();
            if (model->playWhenPrepared_) {
                model->playWhenPrepared_ = false;
                model->startPreview(model->auditionMaster_);
            }
            // Unlike the song path, this status is set whether or not playback started and
            // regardless of busy_.
            model->setStatus(
                QStringLiteral("Stem-Vorschau bereit – alle Dateien laufen synchron."));
        },
        {deliverer(), files_.makeOutput, {}, previewBuild_.get_token()});
}

void MasterModel::updatePreview() {
    // In stem mode the song preview is silenced. The stem preview is used only if its cache holds
    // the current stems; after a stem is added the IDs differ, so the old one is stopped, dropped
    // and rebuilt.
    if (stemMode()) {
        if (preview_) preview_->stop();
        if (stemPreview_ && stemPreview_->cache().ids() == stemIDs(session_)) {
            // The stem cache gets no loudness matching; only the song preview's apply takes
            // matchLoudness_.
            stemPreview_->cache().apply(session_, auditionMaster_, monitorMono_);
            // playing_ follows the choice only while playing, so a paused or stopped state is not
            // overwritten.
            if (stemPreview_->isPlaying())
                write(playing_, choice(auditionMaster_), &MasterModel::playingChanged);
            return;
        }
        if (stemPreview_) {
            stemPreview_->stop();
            stemPreview_.reset();
        }
        // With no stems left, no stem preview remains and none is built.
        if (!session_.stems.empty()) prepareStems();
        return;
    }
    // In stereo mode a leftover stem preview is silenced but kept.
    if (stemPreview_) stemPreview_->stop();
    // Before the song preview exists there is nothing to update; preparePreview's callback applies
    // the settings on arrival.
    if (!preview_) return;
    preview_->apply(session_.settings, session_.eq, session_.sound, session_.dynamics, monitorMono_,
                    auditionMaster_, matchLoudness_);
    if (preview_->isPlaying())
        write(playing_, choice(auditionMaster_), &MasterModel::playingChanged);
}

// Plays the preview of the current mode, which exists.
void MasterModel::startPreview(bool master) {
    if (stemMode())
        stemPreview_->play();
    else
        preview_->play();
    // Starting always clears paused_ and publishes the requested choice.
    write(playing_, choice(master), &MasterModel::playingChanged);
    write(paused_, false, &MasterModel::pausedChanged);
}

void MasterModel::listen(bool master) {
    if (isPlugin()) {
        // In the plug-in, master means bypass 0 and original means bypass 1, and changed() follows
        // the edit.
        editSession([&](models::Session& s) { s.settings.bypass = master ? 0.0f : 1.0f; });
        changed();
        return;
    }
    dropLostPreviews(); // one that can no longer play is built anew below
    if (stemMode()) {
        if (session_.stems.empty()) {
            setError(QStringLiteral("Bitte zuerst Stem-Dateien laden."));
            return;
        }
        // The choice is stored first, so updatePreview applies it to the cache and a new build
        // starts with it.
        write(auditionMaster_, master, &MasterModel::auditionMasterChanged);
        updatePreview();
        // updatePreview may have dropped a stale stem preview and started a build.
        // playWhenPrepared_ then makes it play on arrival, and the prepareStems call returns
        // because that build runs.
        if (stemPreview_) {
            startPreview(master);
        } else {
            playWhenPrepared_ = true;
            prepareStems();
        }
        return;
    }
    if (!source_) {
        setError(QStringLiteral("Bitte zuerst einen Song als Datei laden."));
        return;
    }
    write(auditionMaster_, master, &MasterModel::auditionMasterChanged);
    // An existing song preview gets the current settings and plays at once; otherwise it is built
    // and played on arrival.
    if (preview_) {
        updatePreview();
        startPreview(master);
    } else {
        playWhenPrepared_ = true;
        preparePreview();
    }
}

void MasterModel::pausePlayback() {
    const bool stems = stemMode();
    // Without the current mode's preview there is nothing to pause or resume.
    if (stems ? !stemPreview_ : !preview_) return;
    const bool isPaused = stems ? stemPreview_->isPaused() : preview_->isPaused();
    const bool isPlaying = stems ? stemPreview_->isPlaying() : preview_->isPlaying();
    if (isPaused) {
        // Resuming goes through listen with the held choice, which also reapplies the settings and
        // rebuilds a preview whose output was lost.
        listen(auditionMaster_);
    } else if (isPlaying) {
        if (stems)
            stemPreview_->pause();
        else
            preview_->pause();
        write(paused_, true, &MasterModel::pausedChanged);
        write(playing_, PreviewState::paused, &MasterModel::playingChanged);
    }
}

void MasterModel::resetMeters() {
    // Only the meters of the preview matching the mode are reset: each stem kernel plus the sum
    // kernel, or else the song preview.
    if (unit_) unit_->resetMeters();
    if (stemMode() && stemPreview_) {
        const auto& cache = stemPreview_->cache();
        for (const auto& id : cache.ids()) KMResetMeters(cache.kernel(id));
        KMResetMeters(cache.kernel(std::nullopt));
    } else if (preview_) {
        preview_->resetMeters();
    }
    // Readouts show silence until the next poll refills them.
    resetReadouts();
    setStatus(
        QStringLiteral("Ausgangsmessung neu gestartet. Klang, Wiedergabeposition und "
                       "Eingangs-/Referenzanalyse bleiben erhalten."));
}

// ---- The poll's part

// A preview whose output device went away (its audio server was stopped or killed, the device
// was unplugged) plays nothing any more: it is dropped, so the next listen builds one on a new
// stream. When it was the one playing or paused, playback stops with the output's error.
void MasterModel::dropLostPreviews() {
    const bool songLost = preview_ && preview_->outputLost();
    // Both previews are checked, so an unheard one with a lost output is also dropped and rebuilt
    // later.
    const bool stemsLost = stemPreview_ && stemPreview_->outputLost();
    if (songLost) preview_.reset();
    if (stemsLost) stemPreview_.reset();
    const bool heardLost = stemMode() ? stemsLost : songLost;
    // Losing only the unheard preview, or losing while stopped, is silent. For example, a lost
    // song preview in stem mode just disappears.
    if (!heardLost || playing_ == PreviewState::stopped) return;
    // stop() runs first, so state and readouts are reset before the output's error is reported.
    stop();
    setError(errorText(std::make_exception_ptr(platform::outputLostError())));
}

void MasterModel::pollStereoPreview() {
    if (!preview_) return;
    // An ended preview publishes stopped once and is kept for replay.
    if (preview_->isEnded() && playing_ != PreviewState::stopped) {
        write(playing_, PreviewState::stopped, &MasterModel::playingChanged);
        write(paused_, false, &MasterModel::pausedChanged);
    }
    // Loudness, position and duration are read even when not playing. Peak and reduction fall back
    // to silence and 0 unless playing.
    outputRMS_ = preview_->outputRMS();
    outputLUFS_ = preview_->outputLUFS();
    position_ = preview_->position();
    duration_ = preview_->duration();
    const bool playing = preview_->isPlaying();
    reduction_ = playing ? preview_->reduction() : 0;
    outputPeak_ = playing ? preview_->outputPeak() : -180;
}

void MasterModel::pollStemPreview() {
    if (!stemPreview_) return;
    if (stemPreview_->isEnded() && playing_ != PreviewState::stopped) {
        write(playing_, PreviewState::stopped, &MasterModel::playingChanged);
        write(paused_, false, &MasterModel::pausedChanged);
    }
    // Position and duration are read every poll, and the kernel values follow in feed.
    position_ = stemPreview_->position();
    duration_ = stemPreview_->duration();
    const bool playing = stemPreview_->isPlaying();
    const auto& cache = stemPreview_->cache();
    // feed fills one readout from one kernel. bands adds the spectrum, only while playing, and the
    // dynamic EQ reductions; without bands it sends 16 zeros.
    const auto feed = [&](readouts::PlaybackReadout& readout, KMKernel* kernel, bool bands) {
        std::optional<std::vector<float>> spectrum;
        if (bands && playing) {
            const auto levels = models::readSpectrum(kernel);
            spectrum.emplace(levels.begin(), levels.end());
        }
        std::vector<float> dynamicEQ(16, 0.0f);
        if (bands) {
            const auto reductions = models::readDynamicEQ(kernel);
            dynamicEQ.assign(reductions.begin(), reductions.end());
        }
        readout.update(playing ? KMOutputPeak(kernel) : -180, playing ? KMReduction(kernel) : 0,
                       position_, duration_, KMOutputRMS(kernel), KMOutputLUFS(kernel),
                       KMTruePeak(kernel), KMCorrelation(kernel), std::move(dynamicEQ),
                       std::move(spectrum));
    };
    // With no stem selected this reads the same kernel as the sum readout below.
    feed(readout_, cache.kernel(selectedStemID_), true);
    // The sum readout gets no spectrum, and its dynamic EQ values stay at zero.
    feed(sumReadout_, cache.kernel(std::nullopt), false);
}

} // namespace kovix::workflow
