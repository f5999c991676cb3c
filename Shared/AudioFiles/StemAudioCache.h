// Up to 16 stems that start together, decoded once into the engine's stem mixer: one
// stem-role kernel per stem and a master kernel over their sum. The same cache serves the live
// stem preview, the offline stem sum and the meters of every stem.
//
// Threads: the constructor and renderSum run on their caller's thread (a preview queue or a
// background job) and call progress there. apply, kernel and the readings belong to the main
// thread while a stem preview plays the mixer on the output's real-time thread; they meet only
// through the engine's atomic transport word and parameter slots.
//
// Errors of the constructor, checked in this order: MasterError(invalidPreset) for 0 or more
// than 16 stems; "KOVIXMaster.Stems" code 1 for a stem without audio; the errors of
// AudioFiles::open; code 2 when the sample rates differ; code 3 when the stems hold no frames
// or more than 134,217,728 in all, or the mixer cannot be made; then, while decoding,
// MasterError(allocation), read errors and MasterError(unsupported) for audio that ends early.
// Decoding and renderSum can be cancelled between blocks (platform::Cancelled).
#pragma once

#include "AudioFiles.h"

#include "AudioAsset.h"
#include "Session.h"
#include "StemTrack.h"
#include "Uuid.h"

#include "KMEngine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kovix::audio {

class StemAudioCache {
public:
    // All stems together: 2^27 frames, whose two channels of 32-bit floats make 1 GiB.
    static constexpr std::uint64_t maxTotalFrames = 134'217'728;

    StemAudioCache(std::span<const models::StemTrack> tracks, const models::AudioAssets& assets,
                   const AudioFiles::Progress& progress = {}, const AudioIO& io = {});
    StemAudioCache(const StemAudioCache&) = delete;
    StemAudioCache& operator=(const StemAudioCache&) = delete;

    // The kernel of the stem with this id; the master kernel for no id or an unknown one.
    KMKernel* kernel(const std::optional<models::Uuid>& id) const;

    // Pushes every cached stem's chain, EQ, dynamics, level, pan, mute and solo (stems the
    // session does not hold keep their values; stems the cache does not hold are ignored),
    // then the session's master values. master false bypasses every chain; rawSum bypasses
    // only the master chain; snap makes gains and parameters jump instead of gliding; mono is
    // the master kernel's mono monitoring. Stem kernels always get true peak off, width 100.
    void apply(const models::Session& session, bool master, bool mono = false, bool snap = false,
               bool rawSum = false);

    // Writes the plain stem sum (stem chains active, master chain bypassed, values snapped) as a
    // 32-bit float stereo WAV of exactly frames() frames, the mixer's latency removed. Plays
    // the mixer from the start; leaves it playing or ended. Throws MasterError(allocation) and
    // the writer's errors.
    void renderSum(const std::filesystem::path& destination, const models::Session& session,
                   const AudioFiles::Progress& progress, const AudioIO& io = {});

    KMMixer* handle() const noexcept { return mixer_.get(); }
    double sampleRate() const noexcept { return sampleRate_; }
    std::uint64_t frames() const noexcept { return frames_; } // the longest stem
    const std::vector<models::Uuid>& ids() const noexcept { return ids_; }

private:
    // The single owner of the mixer, which owns its stem channels and kernels.
    struct MixerRelease {
        void operator()(KMMixer* mixer) const noexcept { KMMixerDestroy(mixer); }
    };

    std::unique_ptr<KMMixer, MixerRelease> mixer_;
    double sampleRate_ = 0;
    std::uint64_t frames_ = 0;
    std::vector<models::Uuid> ids_;
};

} // namespace kovix::audio
