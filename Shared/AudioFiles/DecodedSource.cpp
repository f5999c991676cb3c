#include "DecodedSource.h"

#include "AudioFiles.h"
#include "ChannelBlock.h"

#include "MasterError.h"

#include <algorithm>
#include <new>

namespace kovix::audio {

DecodedSource::DecodedSource(platform::AudioFileReader& reader, const std::filesystem::path& file)
    : sampleRate_(reader.sampleRate()) {
    ChannelBlock block(reader.channelCount(), AudioFiles::blockFrames);
    try {
        channels_.resize(reader.channelCount());
        for (auto& channel : channels_)
            channel.reserve(std::size_t(std::max<std::int64_t>(reader.lengthFrames(), 0)));
        while (const std::uint32_t n = readBlock(reader, block, file))
            for (std::uint32_t c = 0; c < channels_.size(); ++c)
                channels_[c].insert(channels_[c].end(), block.channel(c), block.channel(c) + n);
    } catch (const std::bad_alloc&) {
        throw models::MasterError(models::MasterError::Kind::allocation);
    }
    length_ = std::int64_t(channels_[0].size());
}

std::uint32_t DecodedSource::read(float* const* channels, std::uint32_t capacity) {
    const auto n = std::uint32_t(std::min<std::int64_t>(capacity, length_ - position_));
    for (std::size_t c = 0; c < channels_.size(); ++c)
        std::copy_n(channels_[c].data() + position_, n, channels[c]);
    position_ += n;
    return n;
}

PassSource::PassSource(const std::filesystem::path& file, const AudioIO& io)
    : file_(file), io_(io) {
    auto reader = AudioFiles::open(file_, io_);
    if (!reader->holdsPlainSamples() &&
        reader->lengthFrames() <= DecodedSource::sampleBudget / reader->channelCount())
        decoded_ = std::make_unique<DecodedSource>(*reader, file_);
    else
        streamed_ = std::move(reader);
}

platform::AudioFileReader& PassSource::openForPass() {
    if (decoded_) {
        decoded_->rewind();
        return *decoded_;
    }
    // The reader opened for the first pass serves it; later passes open the file again.
    if (!streamed_ || streamed_->framePosition() != 0) streamed_ = AudioFiles::open(file_, io_);
    return *streamed_;
}

} // namespace kovix::audio
