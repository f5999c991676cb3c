// A source decoded once into memory and read again from its start for every render pass, so
// the export's passes cost a render each, not a decode and a render.
#pragma once

#include "AudioFileReader.h"
#include "AudioIO.h"
#include "ChannelBlock.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace kovix::audio {

class DecodedSource final : public platform::AudioFileReader {
public:
    // The largest source kept in memory, in samples (1 GiB of floats, about 50 minutes of
    // 44.1 kHz stereo); a longer one is decoded again for each pass.
    static constexpr std::int64_t sampleBudget = std::int64_t(1) << 28;

    // Decodes the whole of an open reader (checked like every block read: audio ending early is
    // a read error). Memory is taken as the audio arrives, never from the stated length, which a
    // compressed file's header may overstate. Throws MasterError(allocation) when the memory
    // cannot be had.
    DecodedSource(platform::AudioFileReader& reader, const std::filesystem::path& file);

    void rewind() noexcept override { position_ = 0; }

    std::uint32_t channelCount() const noexcept override { return channelCount_; }
    double sampleRate() const noexcept override { return sampleRate_; }
    std::int64_t lengthFrames() const noexcept override { return length_; }
    std::int64_t framePosition() const noexcept override { return position_; }
    bool holdsPlainSamples() const noexcept override { return true; }
    std::uint32_t read(float* const* channels, std::uint32_t capacity) override;

private:
    // Fixed-size pieces, so growing never copies the audio decoded so far (which would hold it
    // twice for a moment). Each piece holds pieceFrames frames of every channel, one after the
    // other.
    static constexpr std::size_t pieceFrames = std::size_t(1) << 16;
    void append(ChannelBlock& block, std::uint32_t frames);

    std::vector<std::vector<float>> pieces_;
    std::uint32_t channelCount_;
    double sampleRate_;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
};

// Opens the source for one render pass: the decoded copy from its start when the source is
// compressed (M4A, MP3, FLAC, Ogg) and fits the budget, else the file itself. A file of plain
// samples is read again instead: from the page cache that costs less than first touching the
// memory of a copy. Every pass reads the file opened for the first one, so a file renamed over
// the path between passes never changes the master.
class PassSource {
public:
    PassSource(const std::filesystem::path& file, const AudioIO& io);
    platform::AudioFileReader& openForPass();

private:
    std::unique_ptr<DecodedSource> decoded_;
    std::unique_ptr<platform::AudioFileReader> streamed_;
};

} // namespace kovix::audio
