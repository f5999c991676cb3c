/*
 * Allocates one contiguous sample buffer per block with a pointer into it for each channel, and
 * reads blocks from a reader, never past its stated length, checking for cancellation before each
 * read.
 */
#include "ChannelBlock.h"

#include "Cancellation.h"
#include "DomainError.h"
#include "MasterError.h"

#include <algorithm>
#include <new>

namespace kovix::audio {

ChannelBlock::ChannelBlock(std::uint32_t channelCount, std::uint32_t capacity)
    : capacity_(capacity) {
    try {
        samples_.resize(std::size_t(channelCount) * capacity);
        pointers_.resize(channelCount);
    } catch (const std::bad_alloc&) {
        throw models::MasterError(models::MasterError::Kind::allocation);
    }
    // Channel c starts c × capacity floats in: with 8,192-frame blocks, channel 1 begins at float
    // 8,192.
    for (std::uint32_t c = 0; c < channelCount; ++c)
        pointers_[c] = samples_.data() + std::size_t(c) * capacity;
}

std::uint32_t readBlock(platform::AudioFileReader& reader, ChannelBlock& block,
                        const std::filesystem::path& file) {
    platform::throwIfCancelled();
    const std::int64_t remaining = reader.lengthFrames() - reader.framePosition();
    if (remaining <= 0) return 0;
    const auto wanted = std::uint32_t(std::min<std::int64_t>(remaining, block.capacity()));
    const std::uint32_t got = reader.read(block.channels(), wanted);
    // Before the stated length is reached, a reader that returns nothing or more than was asked is
    // reported as a read failure naming only the file's name.
    if (got == 0 || got > wanted)
        throw platform::audioFileError(platform::audioFileReadFailed, file.filename().string());
    return got;
}

double readFraction(const platform::AudioFileReader& reader) noexcept {
    return double(reader.framePosition()) /
           double(std::max<std::int64_t>(reader.lengthFrames(), 1));
}

} // namespace kovix::audio
