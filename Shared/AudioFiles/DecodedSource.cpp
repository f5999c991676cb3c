/*
 * Decodes a compressed source once into fixed-size pieces and replays it for every render pass, or
 * keeps the streamed reader instead. PassSource decides at construction: a reader without plain
 * samples whose length fits sampleBudget divided by its channel count is decoded, and any other
 * reader is kept. openForPass brings the chosen reader back to frame 0 before each pass.
 */
#include "DecodedSource.h"

#include "AudioFiles.h"
#include "ChannelBlock.h"

#include "MasterError.h"

#include <algorithm>
#include <new>

namespace kovix::audio {

DecodedSource::DecodedSource(platform::AudioFileReader& reader, const std::filesystem::path& file)
    : channelCount_(reader.channelCount()), sampleRate_(reader.sampleRate()) {
    ChannelBlock block(channelCount_, AudioFiles::blockFrames);
    try {
        while (const std::uint32_t n = readBlock(reader, block, file)) append(block, n);
    } catch (const std::bad_alloc&) {
        throw models::MasterError(models::MasterError::Kind::allocation);
    }
}

void DecodedSource::append(ChannelBlock& block, std::uint32_t frames) {
    for (std::uint32_t done = 0; done < frames;) {
        // A new piece starts whenever the length is a multiple of pieceFrames: with 65,536 frames
        // stored, the next frame opens the second piece at offset 0.
        const auto offset = std::size_t(length_ % pieceFrames);
        if (offset == 0) pieces_.emplace_back(std::size_t(channelCount_) * pieceFrames);
        // n stops at the end of the piece, so a block that crosses a boundary is copied over two
        // turns of the loop.
        const auto n = std::min<std::size_t>(frames - done, pieceFrames - offset);
        for (std::uint32_t c = 0; c < channelCount_; ++c)
            std::copy_n(block.channel(c) + done, n,
                        pieces_.back().data() + c * pieceFrames + offset);
        done += std::uint32_t(n);
        length_ += std::int64_t(n);
    }
}

std::uint32_t DecodedSource::read(float* const* channels, std::uint32_t capacity) {
    // Capped by the frames left, so a read at the end returns 0.
    const auto frames = std::uint32_t(std::min<std::int64_t>(capacity, length_ - position_));
    for (std::uint32_t done = 0; done < frames;) {
        const auto& piece = pieces_[std::size_t(position_ / pieceFrames)];
        const auto offset = std::size_t(position_ % pieceFrames);
        const auto n = std::min<std::size_t>(frames - done, pieceFrames - offset);
        for (std::uint32_t c = 0; c < channelCount_; ++c)
            std::copy_n(piece.data() + c * pieceFrames + offset, n, channels[c] + done);
        done += std::uint32_t(n);
        position_ += std::int64_t(n);
    }
    return frames;
}

PassSource::PassSource(const std::filesystem::path& file, const AudioIO& io) {
    auto reader = AudioFiles::open(file, io);
    if (!reader->holdsPlainSamples() &&
        reader->lengthFrames() <= DecodedSource::sampleBudget / reader->channelCount())
        decoded_ = std::make_unique<DecodedSource>(*reader, file);
    else
        streamed_ = std::move(reader);
}

platform::AudioFileReader& PassSource::openForPass() {
    if (decoded_) {
        decoded_->rewind();
        return *decoded_;
    }
    // Rewinds only when an earlier pass moved the reader, so the first pass reads the newly opened
    // reader as it is.
    if (streamed_->framePosition() != 0) streamed_->rewind();
    return *streamed_;
}

} // namespace kovix::audio
