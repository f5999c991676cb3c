/*
 * Decodes one whole file into an engine player on the playback queue, then starts an output whose
 * render callback plays that player through its kernel. CachedAudioState is shared by the preview
 * and the render callback, so the player and kernel stay alive until both have let go. Once built,
 * the preview only forwards transport calls, chain values and meter reads to the player handle and
 * its kernel. The state must be fully loaded before the output starts, and the destructor stops
 * the player before it queues the output's stop.
 */
#include "RealtimePreview.h"

#include "AudioFiles.h"
#include "Cancellation.h"
#include "ChannelBlock.h"
#include "KernelBinding.h"
#include "MasterError.h"
#include "PreviewErrors.h"

#include <algorithm>
#include <string>

namespace kovix::audio {

using models::MasterError;

namespace {

// The single owner of one player handle.
struct PlayerRelease {
    // unique_ptr calls its deleter only for a non-null pointer, so KMPlayerDestroy never gets
    // null.
    void operator()(KMPlayer* player) const noexcept { KMPlayerDestroy(player); }
};
using CachedPCMAllocation = std::unique_ptr<KMPlayer, PlayerRelease>;

} // namespace

// A whole file decoded into a player. The samples live in the player, not here.
class CachedAudioState {
public:
    // Opens the file, checks its stated length, makes a player of exactly that many frames, then
    // reads block after block into it at a running offset. It throws if the count decoded differs
    // from the stated length.
    CachedAudioState(const std::filesystem::path& source, const AudioIO& io) {
        const auto reader = AudioFiles::open(source, io);
        sampleRate_ = reader->sampleRate();
        const std::int64_t length = reader->lengthFrames();
        // Checked before the unsigned cast, so a negative length cannot wrap. A length of 0 or
        // 67,108,865 throws here.
        if (length <= 0 || length > RealtimePreview::maxFrames) throw previewLengthError();
        frames_ = static_cast<std::uint64_t>(length);

        // The player is owned before the kernel is checked, so a throw on the next lines still
        // destroys it with this member.
        allocation_.reset(KMPlayerCreate(frames_, sampleRate_));
        if (!allocation_) throw MasterError(MasterError::Kind::allocation);
        kernel_ = KMPlayerKernel(handle());
        if (kernel_ == nullptr) throw MasterError(MasterError::Kind::allocation);

        ChannelBlock block(reader->channelCount(), AudioFiles::blockFrames);
        const float* left = block.channel(0);
        // A mono file feeds the same samples to both player channels.
        const float* right = block.channel(reader->channelCount() > 1 ? 1 : 0);
        std::uint64_t offset = 0;
        // Loops on the reader's position, not on offset. A read of 0 leaves early, and the check
        // after the loop turns that short decode into an error.
        while (reader->framePosition() < length) {
            platform::throwIfCancelled();
            // Never asks for more than is left. With a 4096-frame capacity and 10,000 frames, the
            // reads are 4096, 4096 and 1808.
            const auto wanted =
                std::uint32_t(std::min<std::uint64_t>(block.capacity(), frames_ - offset));
            const std::uint32_t read = reader->read(block.channels(), wanted);
            if (read == 0) break;
            // A result other than 1 means the player refused these frames at this offset.
            if (KMPlayerLoad(handle(), left, right, offset, read) != 1)
                throw MasterError(MasterError::Kind::allocation);
            offset += read;
        }
        if (offset != frames_) throw MasterError(MasterError::Kind::unsupported);
    }

    KMPlayer* handle() const noexcept { return allocation_.get(); }
    KMKernel* kernel() const noexcept { return kernel_; }
    double sampleRate() const noexcept { return sampleRate_; }
    std::uint64_t frames() const noexcept { return frames_; }

private:
    CachedPCMAllocation allocation_;
    KMKernel* kernel_ = nullptr; // lent by the player
    double sampleRate_ = 0;
    std::uint64_t frames_ = 0;
};

// The build lambda captures source, environment and the queue by value, so all three outlive this
// call. std::make_shared cannot reach the private constructor, so the pointer is made with new.
void RealtimePreview::create(const std::filesystem::path& source, Completion completion,
                             const PreviewEnvironment& environment) {
    auto queue = PreviewRuntime::process().playbackQueue();
    buildPreview<RealtimePreview>(
        *queue, environment.deliver, environment.cancel,
        [source, environment, queue] {
            return std::shared_ptr<RealtimePreview>(
                new RealtimePreview(source, environment, queue));
        },
        std::move(completion));
}

// Members are built in declaration order: queue_, then state_ (all decoding), then engine_. An
// output is therefore made only after the file has fully decoded. A throw from start() becomes the
// build's error.
RealtimePreview::RealtimePreview(const std::filesystem::path& source,
                                 const PreviewEnvironment& environment,
                                 std::shared_ptr<platform::SerialQueue> queue)
    : queue_(std::move(queue)),
      state_(std::make_shared<CachedAudioState>(source, environment.io)),
      engine_(environment.makeOutput()) {
    // The player starts stopped, so the running output plays silence until play().
    engine_->start(state_->sampleRate(),
                   transportCallback(state_, state_->handle(), &KMPlayerState, &KMPlayerRender));
}

// The player is stopped first so the callback reports silence from its next cycle. Moving engine_
// into the queued job hands the output's last reference to that job.
RealtimePreview::~RealtimePreview() {
    KMPlayerStop(state_->handle());
    stopOutputOn(*queue_, std::move(engine_));
}

// Copies settings so bypass can be set without touching the caller's values. Each slot is compared
// with what the last call sent. If only slot 3 changed, only KMSet(kernel, 3, …) runs. Toggling
// master resends just the bypass slot.
void RealtimePreview::apply(const models::Settings& settings, std::span<const models::EQBand> bands,
                            const models::SoundSettings& sound,
                            const models::DynamicsSettings& dynamics, bool mono, bool master,
                            bool match) {
    models::Settings next = settings;
    next.bypass = master ? 0.0f : 1.0f;
    const auto values = next.values();
    KMKernel* kernel = state_->kernel();
    for (std::uint32_t index = 0; index < values.size(); ++index) {
        // Exact comparison: a NaN never equals itself and is sent again every time.
        if (!appliedSettings_ || appliedSettings_->values()[index] != values[index])
            KMSet(kernel, index, values[index]);
    }
    models::applyEQ(bands, kernel);
    models::applySound(sound, kernel, mono);
    models::applyDynamics(dynamics, kernel);
    // Stores next, bypass included, so the following call compares against exactly what was sent.
    appliedSettings_ = next;
    KMSetAuditionMatch(kernel, match ? 1 : 0);
}

void RealtimePreview::resetMeters() {
    KMResetMeters(state_->kernel());
}

void RealtimePreview::play() {
    KMPlayerPlay(state_->handle());
}
void RealtimePreview::pause() {
    KMPlayerPause(state_->handle());
}
void RealtimePreview::stop() {
    KMPlayerStop(state_->handle());
}

// Each reading asks the engine for the transport state now, so a cycle on the output thread may
// change it just after.
bool RealtimePreview::isPlaying() const {
    return KMPlayerState(state_->handle()) == KMPlaying;
}
bool RealtimePreview::isPaused() const {
    return KMPlayerState(state_->handle()) == KMPaused;
}
bool RealtimePreview::isEnded() const {
    return KMPlayerState(state_->handle()) == KMEnded;
}
bool RealtimePreview::outputLost() const {
    return engine_->lost();
}
double RealtimePreview::sampleRate() const {
    return state_->sampleRate();
}
double RealtimePreview::duration() const {
    // 4,410,000 frames at 44,100 Hz give 100 seconds.
    return double(state_->frames()) / state_->sampleRate();
}
double RealtimePreview::position() const {
    return double(KMPlayerPosition(state_->handle())) / state_->sampleRate();
}

std::array<float, 64> RealtimePreview::spectrum() const {
    return models::readSpectrum(state_->kernel());
}
std::array<float, 16> RealtimePreview::dynamicEQ() const {
    return models::readDynamicEQ(state_->kernel());
}
float RealtimePreview::truePeak() const {
    return KMTruePeak(state_->kernel());
}
float RealtimePreview::correlation() const {
    return KMCorrelation(state_->kernel());
}
float RealtimePreview::reduction() const {
    return KMReduction(state_->kernel());
}
float RealtimePreview::outputPeak() const {
    return KMOutputPeak(state_->kernel());
}
float RealtimePreview::outputRMS() const {
    return KMOutputRMS(state_->kernel());
}
float RealtimePreview::outputLUFS() const {
    return KMOutputLUFS(state_->kernel());
}
} // namespace kovix::audio
