/*
 * Sums the render callbacks of up to eight sources into one stereo output without a lock on the
 * audio thread. Each OutputSource pulls its callback directly or through its own RateConverter.
 * OutputMix holds sources in atomic slots and sums them chunk by chunk. remove() waits out any
 * running cycle, so a source may be destroyed once remove() returns.
 */
#include "OutputMix.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kovix::platform {

namespace {
void writeSilence(float* const* channels, uint32_t frames) noexcept {
    std::fill_n(channels[0], frames, 0.0f);
    std::fill_n(channels[1], frames, 0.0f);
}
} // namespace

// One buffer serves as both scratch channels: the left half starts at 0 and the right half at
// chunkFrames.
OutputSource::OutputSource(RenderCallback render, double sourceRate, double outputRate)
    : render_(std::move(render)),
      converter_(sourceRate == outputRate
                     ? nullptr
                     : std::make_unique<RateConverter>(sourceRate, outputRate)),
      scratch_(2 * std::size_t(OutputMix::chunkFrames)),
      scratchChannels_{scratch_.data(), scratch_.data() + OutputMix::chunkFrames} {}

int32_t OutputSource::pull(float* const* channels, uint32_t frames) noexcept {
    bool silence = false; // a device stream has no use for it
    return converter_ ? converter_->render(render_, channels, frames, silence)
                      : render_(channels, 2, frames, silence);
}

bool OutputMix::add(OutputSource* source) noexcept {
    for (auto& slot : sources_) {
        OutputSource* empty = nullptr;
        if (slot.compare_exchange_strong(empty, source)) return true;
    }
    return false;
}

// Clears every slot that holds the source, so a source added twice is fully removed.
void OutputMix::remove(OutputSource* source) noexcept {
    for (auto& slot : sources_) {
        OutputSource* expected = source;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // A cycle that read the source began before the slot was cleared and is still odd here;
    // any later cycle no longer sees it.
    const uint64_t cycle = cycles_.load();
    // An even count means no cycle was running at the load; an odd one, say 5, is waited out until
    // it becomes 6.
    if (cycle % 2 == 0) return;
    while (cycles_.load() == cycle) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool OutputMix::empty() const noexcept {
    return std::all_of(sources_.begin(), sources_.end(),
                       [](const auto& slot) { return slot.load() == nullptr; });
}

void OutputMix::render(float* const* channels, uint32_t frames) noexcept {
    cycles_.fetch_add(1);
    // With 2500 frames and 1024-frame chunks, the chunks are 1024, 1024 and 452 frames.
    for (uint32_t done = 0; done < frames; done += chunkFrames) {
        float* const chunk[2] = {channels[0] + done, channels[1] + done};
        renderChunk(chunk, std::min(chunkFrames, frames - done));
    }
    cycles_.fetch_add(1);
}

void OutputMix::renderChunk(float* const* channels, uint32_t frames) noexcept {
    bool written = false;
    for (auto& slot : sources_) {
        OutputSource* source = slot.load();
        if (source == nullptr) continue;
        // The first source writes straight to the output, so a lone source stays bit-exact.
        float* const* target = written ? source->scratch() : channels;
        const bool rendered = source->pull(target, frames) == 0;
        if (!written) {
            // A failing first source writes silence here, so the later sources add onto zeros and
            // not onto stale data.
            if (!rendered) writeSilence(channels, frames);
            written = true;
        } else if (rendered) {
            for (int c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < frames; ++i) channels[c][i] += target[c][i];
        }
    }
    if (!written) writeSilence(channels, frames);
}

} // namespace kovix::platform
