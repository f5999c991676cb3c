// The sources that share the process's one output stream. Every started output adds its source
// here instead of opening a device stream of its own, so a second preview (a stem preview next
// to the song's) never opens a second stream: each cycle sums all sources, and a source that is
// not playing adds silence.
//
// A source runs at the stream's rate, or through its own RateConverter when it runs at another.
// The audio thread reads the source list without a lock; remove() waits until no cycle can
// still be using the source it took out.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AudioOutput.h"
#include "RateConverter.h"

namespace kovix::platform {

class OutputSource {
public:
    // Throws DomainError when the rates cannot be converted.
    OutputSource(RenderCallback render, double sourceRate, double outputRate);

    // Real-time: frames (at most OutputMix::chunkFrames) output-rate frames of both channels.
    int32_t pull(float* const* channels, uint32_t frames) noexcept;
    // Space for a cycle when this source is added to another's.
    float* const* scratch() noexcept { return scratchChannels_.data(); }

private:
    RenderCallback render_;
    std::unique_ptr<RateConverter> converter_; // none when the rates match: bit-exact
    std::vector<float> scratch_;
    std::array<float*, 2> scratchChannels_{};
};

class OutputMix {
public:
    static constexpr std::size_t capacity = 8;
    static constexpr uint32_t chunkFrames = RateConverter::maxFrames;

    // Control thread. False when the mix is full.
    bool add(OutputSource* source) noexcept;
    // Control thread. Returns once no cycle uses the source any more.
    void remove(OutputSource* source) noexcept;
    bool empty() const noexcept;

    // Audio thread: the sum of all sources into both channels; no allocation, no lock.
    void render(float* const* channels, uint32_t frames) noexcept;

private:
    void renderChunk(float* const* channels, uint32_t frames) noexcept;

    std::array<std::atomic<OutputSource*>, capacity> sources_{};
    std::atomic<uint64_t> cycles_{0}; // odd while a cycle runs
};

} // namespace kovix::platform
