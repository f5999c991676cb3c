/*
 * Builds a stem preview on the stem queue. A StemAudioCache is decoded, the session is applied
 * with snap, and an output plays the mixer through the shared render callback. The preview then
 * forwards transport calls and readings to the mixer handle. As with the single-file preview, the
 * destructor stops the mixer before queueing the output's stop.
 */
#include "StemPreview.h"

namespace kovix::audio {

// session, assets and environment are copied into the build, so the caller's objects may change or
// die after this returns. The private constructor rules out std::make_shared.
void StemPreview::create(const models::Session& session, const models::AudioAssets& assets,
                         bool master, Completion completion,
                         const PreviewEnvironment& environment) {
    auto queue = PreviewRuntime::process().stemQueue();
    buildPreview<StemPreview>(
        *queue, environment.deliver, environment.cancel,
        [session, assets, master, environment, queue] {
            return std::shared_ptr<StemPreview>(
                new StemPreview(session, assets, master, environment, queue));
        },
        std::move(completion));
}

// The cache is decoded before makeOutput runs, so no output exists for a failed decode.
StemPreview::StemPreview(const models::Session& session, const models::AudioAssets& assets,
                         bool master, const PreviewEnvironment& environment,
                         std::shared_ptr<platform::SerialQueue> queue)
    : queue_(std::move(queue)),
      cache_(std::make_shared<StemAudioCache>(session.stems, assets, AudioFiles::Progress{},
                                              environment.io)),
      engine_(environment.makeOutput()) {
    // Snaps the session's values in before start, so the first cycle plays them rather than
    // gliding toward them.
    cache_->apply(session, master, false, true, false);
    engine_->start(cache_->sampleRate(),
                   transportCallback(cache_, cache_->handle(), &KMMixerState, &KMMixerRender));
}

// The mixer stops first; the queued job then holds the output's last reference.
StemPreview::~StemPreview() {
    KMMixerStop(cache_->handle());
    stopOutputOn(*queue_, std::move(engine_));
}

void StemPreview::play() {
    KMMixerPlay(cache_->handle());
}
void StemPreview::pause() {
    KMMixerPause(cache_->handle());
}
void StemPreview::stop() {
    KMMixerStop(cache_->handle());
}

bool StemPreview::isPlaying() const {
    return KMMixerState(cache_->handle()) == KMPlaying;
}
bool StemPreview::isPaused() const {
    return KMMixerState(cache_->handle()) == KMPaused;
}
bool StemPreview::isEnded() const {
    return KMMixerState(cache_->handle()) == KMEnded;
}
bool StemPreview::outputLost() const {
    return engine_->lost();
}
// Mixer frames over the cache's rate: 88,200 frames at 44,100 Hz give 2 seconds.
double StemPreview::position() const {
    return double(KMMixerPosition(cache_->handle())) / cache_->sampleRate();
}
double StemPreview::duration() const {
    return double(cache_->frames()) / cache_->sampleRate();
}

} // namespace kovix::audio
