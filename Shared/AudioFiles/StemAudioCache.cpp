/*
 * Builds the stem cache. It checks the track count, opens one reader per track, requires one
 * shared sample rate and a bounded total, then creates the mixer with each stem's length and
 * decodes every stem into its channel. ids_ holds track ids in stem-index order. kernel and apply
 * use that order to map session tracks onto mixer channels, and renderSum uses apply before it
 * renders the sum offline.
 */
#include "StemAudioCache.h"

#include "Cancellation.h"
#include "ChannelBlock.h"
#include "DenormalsOff.h"
#include "KernelBinding.h"
#include "MasterError.h"
#include "PreviewErrors.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kovix::audio {

using models::MasterError;

namespace {

constexpr std::size_t maxStems = 16;

// Clamps instead of wrapping. UINT64_MAX - 1 plus 5 gives UINT64_MAX, which then fails the
// maxTotalFrames check.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// Sends every slot each time, whether or not it changed. settings is taken by value so setting
// bypass leaves the session untouched.
void sendChain(KMKernel* kernel, models::Settings settings, bool bypass) noexcept {
    settings.bypass = bypass ? 1.0f : 0.0f;
    const auto values = settings.values();
    for (std::uint32_t index = 0; index < values.size(); ++index)
        KMSet(kernel, index, values[index]);
}

// A linear search. It returns null when the session no longer holds that id.
const models::StemTrack* trackWithId(const models::Session& session, const models::Uuid& id) {
    const auto found = std::find_if(session.stems.begin(), session.stems.end(),
                                    [&](const models::StemTrack& track) { return track.id == id; });
    return found == session.stems.end() ? nullptr : &*found;
}

} // namespace

StemAudioCache::StemAudioCache(std::span<const models::StemTrack> tracks,
                               const models::AudioAssets& assets,
                               const AudioFiles::Progress& progress, const AudioIO& io) {
    if (tracks.empty() || tracks.size() > maxStems)
        throw MasterError(MasterError::Kind::invalidPreset);

    std::vector<std::unique_ptr<platform::AudioFileReader>> readers;
    for (const auto& track : tracks) {
        const auto asset = assets.find(track.id);
        // An asset entry that is absent or holds a null pointer counts as a stem without audio.
        if (asset == assets.end() || !asset->second) throw missingStemAudioError(track.name);
        readers.push_back(AudioFiles::open(asset->second->url(), io));
    }

    // front() is reachable because an empty track list was refused above.
    const double rate = readers.front()->sampleRate();
    for (const auto& reader : readers)
        if (reader->sampleRate() != rate) throw stemRateError();

    std::vector<std::uint64_t> lengths;
    std::uint64_t total = 0;
    for (const auto& reader : readers) {
        // A negative stated length counts as 0 frames for that stem and for the total.
        lengths.push_back(std::uint64_t(std::max<std::int64_t>(reader->lengthFrames(), 0)));
        total = saturatingAdd(total, lengths.back());
    }
    if (total == 0 || total > maxTotalFrames) throw stemSizeError();

    mixer_.reset(KMMixerCreate(lengths.data(), std::uint32_t(lengths.size()), rate));
    if (!mixer_) throw stemSizeError();
    sampleRate_ = rate;
    // Stems of 100 and 250 frames give frames_ 250 and total 350.
    frames_ = *std::max_element(lengths.begin(), lengths.end());
    for (const auto& track : tracks) ids_.push_back(track.id);

    std::uint64_t loaded = 0;
    for (std::size_t stem = 0; stem < readers.size(); ++stem) {
        auto& reader = *readers[stem];
        ChannelBlock block(reader.channelCount(), AudioFiles::blockFrames);
        const float* left = block.channel(0);
        // A mono stem feeds the same samples to both of its channels.
        const float* right = block.channel(reader.channelCount() > 1 ? 1 : 0);
        // Unlike the single-file player, a read of 0 here throws at once.
        for (std::uint64_t offset = 0; offset < lengths[stem];) {
            platform::throwIfCancelled();
            const auto wanted =
                std::uint32_t(std::min<std::uint64_t>(block.capacity(), lengths[stem] - offset));
            const std::uint32_t read = reader.read(block.channels(), wanted);
            if (read == 0) throw MasterError(MasterError::Kind::unsupported);
            if (KMMixerLoad(handle(), int32_t(stem), left, right, offset, read) != 1)
                throw MasterError(MasterError::Kind::unsupported);
            offset += read;
            loaded += read;
            // Progress is over all stems. With total 350, the first stem's 100 frames report about
            // 0.286.
            if (progress) progress(double(loaded) / double(total));
        }
    }
}

// -1 is passed for no id and for an id the cache does not hold.
KMKernel* StemAudioCache::kernel(const std::optional<models::Uuid>& id) const {
    int32_t index = -1;
    if (id) {
        const auto found = std::find(ids_.begin(), ids_.end(), *id);
        if (found != ids_.end()) index = int32_t(found - ids_.begin());
    }
    return KMMixerKernel(handle(), index);
}

// Each cached stem present in the session gets its chain, dynamics, EQ, fixed sound options and
// mixer channel, in that order. A channel call's last argument is 0 in this pass and 1 in the snap
// pass.
void StemAudioCache::apply(const models::Session& session, bool master, bool mono, bool snap,
                           bool rawSum) {
    for (std::size_t stem = 0; stem < ids_.size(); ++stem) {
        const models::StemTrack* track = trackWithId(session, ids_[stem]);
        if (track == nullptr) continue;
        KMKernel* kernel = KMMixerKernel(handle(), int32_t(stem));
        sendChain(kernel, track->settings, !master);
        models::applyDynamics(track->dynamics, kernel);
        models::applyEQ(track->eq, kernel);
        models::applySound(models::SoundSettings{.truePeak = false, .width = 100}, kernel, false);
        KMMixerChannel(handle(), int32_t(stem), float(track->level), float(track->pan),
                       track->mute ? 1 : 0, track->solo ? 1 : 0, 0);
    }
    // Runs only after every stem's values were sent, so the snap jumps to those new targets.
    if (snap) {
        for (std::size_t stem = 0; stem < ids_.size(); ++stem) {
            const models::StemTrack* track = trackWithId(session, ids_[stem]);
            if (track == nullptr) continue;
            KMMixerChannel(handle(), int32_t(stem), float(track->level), float(track->pan),
                           track->mute ? 1 : 0, track->solo ? 1 : 0, 1);
            KMSnapParameters(KMMixerKernel(handle(), int32_t(stem)));
        }
    }
    KMKernel* masterKernel = kernel(std::nullopt);
    // The master chain is bypassed when rawSum is set or master is off.
    sendChain(masterKernel, session.settings, rawSum || !master);
    models::applyDynamics(session.dynamics, masterKernel);
    models::applyEQ(session.eq, masterKernel);
    models::applySound(session.sound, masterKernel, mono);
    if (snap) KMSnapParameters(masterKernel);
}

// Renders `remaining + skip` frames and drops the first `skip` as latency. With a 4096-frame
// block, 5000 frames and latency 64: the first pass renders 4096 and writes 4032, leaving 968. The
// second pass renders and writes 968.
void StemAudioCache::renderSum(const std::filesystem::path& destination,
                               const models::Session& session, const AudioFiles::Progress& progress,
                               const AudioIO& io) {
    apply(session, true, false, true, true);
    ChannelBlock block(2, AudioFiles::blockFrames);
    float* const* channels = block.channels();
    auto writer = io.createWriter(
        destination,
        platform::WavFormat{
            .sampleRate = sampleRate_, .channelCount = 2, .bits = 32, .isFloat = true},
        {});
    const platform::DenormalsOff flushDenormals;
    std::uint64_t skip = KMMixerLatency(handle());
    std::uint64_t remaining = frames_;
    KMMixerPlay(handle());
    while (remaining > 0) {
        platform::throwIfCancelled();
        const auto n =
            std::uint32_t(std::min<std::uint64_t>(AudioFiles::blockFrames, remaining + skip));
        KMMixerRender(handle(), channels[0], channels[1], n);
        const std::uint64_t drop = std::min<std::uint64_t>(skip, n);
        skip -= drop;
        const auto out = std::uint32_t(std::min<std::uint64_t>(remaining, n - drop));
        if (out > 0) {
            if (drop > 0) {
                // Shifts the kept frames down to index 0, so the writer gets contiguous output.
                std::copy_n(channels[0] + drop, out, channels[0]);
                std::copy_n(channels[1] + drop, out, channels[1]);
            }
            writer->write(channels, out);
            remaining -= out;
        }
        if (progress) progress(1.0 - double(remaining) / double(frames_));
    }
    writer->close();
}

} // namespace kovix::audio
