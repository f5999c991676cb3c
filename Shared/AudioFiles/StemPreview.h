// The stem preview: a StemAudioCache played through the audio output, as the single-file
// preview plays its player (see PreviewSupport.h for the building, delivery and end).
//
// Threads: create() returns at once; the build runs on the process's serial stem queue (not
// the playback queue; PreviewRuntime.h) and the completion runs once through the environment's
// executor. The transport and readings belong to that main thread; so do apply and the meters,
// reached through cache().
//
// Errors of the build, delivered as the result's error: every error of the StemAudioCache
// constructor, and the output's start error (a DomainError, AudioOutputError.h).
#pragma once

#include "PreviewSupport.h"
#include "StemAudioCache.h"

#include "AudioAsset.h"
#include "Session.h"

#include <functional>
#include <memory>

namespace kovix::audio {

class StemPreview {
public:
    using Completion = std::function<void(PreviewResult<StemPreview>)>;

    // Builds the cache, applies the session with its values snapped (so the very first cycle
    // plays them without a glide) and starts the output; a new preview stands stopped at 0.
    static void create(const models::Session& session, const models::AudioAssets& assets,
                       bool master, Completion completion, const PreviewEnvironment& environment);

    // The end: the mixer stops at once; the output stops on the stem queue.
    ~StemPreview();
    StemPreview(const StemPreview&) = delete;
    StemPreview& operator=(const StemPreview&) = delete;

    StemAudioCache& cache() const noexcept { return *cache_; }

    void play(); // from the end it starts again at the beginning
    void pause();
    void stop();

    bool isPlaying() const;
    bool isPaused() const;
    bool isEnded() const;
    // The output's device went away (AudioOutput::lost): this preview plays no more.
    bool outputLost() const;
    double position() const; // seconds, compensated for the mixer's latency
    double duration() const; // seconds of the longest stem

private:
    StemPreview(const models::Session& session, const models::AudioAssets& assets, bool master,
                const PreviewEnvironment& environment,
                std::shared_ptr<platform::SerialQueue> queue);

    std::shared_ptr<platform::SerialQueue> queue_; // built here, and stops the output
    std::shared_ptr<StemAudioCache> cache_;
    std::shared_ptr<platform::AudioOutput> engine_;
};

} // namespace kovix::audio
