// The single-file preview: a whole song decoded once into the engine's single-file player and
// played through the audio output with the live processing chain.
//
// Threads: create() returns at once; the decoding and the output's start run on the process's
// serial playback queue (PreviewRuntime.h), and the completion runs once through the environment's executor
// (the caller's main thread). Everything else (apply, transport, readings, the end) belongs to
// that main thread; the output calls the player on its own real-time thread, and the two meet
// only through the engine's atomic transport word, parameter slots and meters.
//
// Errors of the build, delivered as the result's error: those of AudioFiles::open, the
// "KOVIXMaster.Cache" code 1 error for an empty file or one longer than 67,108,864 frames,
// MasterError(allocation), MasterError(unsupported) when fewer frames decode than the file
// states, read errors, the output's start error (a DomainError, AudioOutputError.h), and
// platform::Cancelled for a cancelled build. Nothing else fails.
#pragma once

#include "PreviewSupport.h"

#include "DynamicsSettings.h"
#include "EQBand.h"
#include "Settings.h"
#include "SoundSettings.h"

#include "KMEngine.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace kovix::audio {

class CachedAudioState;

class RealtimePreview {
public:
    using Completion = std::function<void(PreviewResult<RealtimePreview>)>;

    // The longest song: 2^26 frames, whose two channels of 32-bit floats make 512 MiB.
    static constexpr std::int64_t maxFrames = 67'108'864;

    // A new preview stands stopped at position 0.
    static void create(const std::filesystem::path& source, Completion completion,
                       const PreviewEnvironment& environment);

    // The end: the player stops at once; the output stops on the playback queue.
    ~RealtimePreview();
    RealtimePreview(const RealtimePreview&) = delete;
    RealtimePreview& operator=(const RealtimePreview&) = delete;

    // Sends the chain values that changed since the last call (all of them the first time),
    // with bypass 0 when master is set and 1 otherwise; then, every time, the EQ bands, the
    // master options (mono monitoring included), the compressor times and the loudness match.
    // The values glide to their targets.
    void apply(const models::Settings& settings, std::span<const models::EQBand> bands,
               const models::SoundSettings& sound, const models::DynamicsSettings& dynamics,
               bool mono, bool master, bool match);
    void resetMeters();

    // From the end, play() starts again at the beginning.
    void play();
    void pause();
    void stop();

    bool isPlaying() const;
    bool isPaused() const;
    bool isEnded() const;
    // The output's device went away (AudioOutput::lost): this preview plays no more.
    bool outputLost() const;
    double sampleRate() const;
    double duration() const; // seconds
    double position() const; // seconds of source read so far

    std::array<float, 64> spectrum() const;
    std::array<float, 16> dynamicEQ() const;
    float truePeak() const;
    float correlation() const;
    float reduction() const;
    float outputPeak() const;
    float outputRMS() const;
    float outputLUFS() const;

private:
    RealtimePreview(const std::filesystem::path& source, const PreviewEnvironment& environment,
                    std::shared_ptr<platform::SerialQueue> queue);

    std::shared_ptr<platform::SerialQueue> queue_; // built here, and stops the output
    std::shared_ptr<CachedAudioState> state_;
    std::shared_ptr<platform::AudioOutput> engine_;
    std::optional<models::Settings> appliedSettings_;
};

} // namespace kovix::audio
