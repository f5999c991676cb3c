// One block of non-interleaved float audio and the block read shared by every file operation.
#pragma once

#include "AudioFileReader.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kovix::audio {

// channelCount arrays of `capacity` frames, allocated once per operation.
class ChannelBlock {
public:
    // Throws MasterError(allocation) when the memory cannot be had.
    ChannelBlock(std::uint32_t channelCount, std::uint32_t capacity);

    float* const* channels() noexcept { return pointers_.data(); }
    float* channel(std::uint32_t index) noexcept { return pointers_[index]; }
    std::uint32_t capacity() const noexcept { return capacity_; }

private:
    std::uint32_t capacity_;
    std::vector<float> samples_;
    std::vector<float*> pointers_;
};

// Reads the next block, never beyond the reader's stated length. Returns 0 only once that
// length has been read: audio that ends earlier is a read error, never a short success. The
// loops of the file operations read here, so this is also their cancellation check.
std::uint32_t readBlock(platform::AudioFileReader& reader, ChannelBlock& block,
                        const std::filesystem::path& file);

// The reader's position divided by its length, the length taken as at least 1.
double readFraction(const platform::AudioFileReader& reader) noexcept;

} // namespace kovix::audio
