/*
 * Reads audio files that libsndfile can decode, feeding libsndfile through a virtual I/O table
 * whose callbacks forward to a DescriptorInput over an already open descriptor. openSndfileReader
 * opens the stream and refuses MPEG and any header without channels, without a rate or with a
 * negative length. On success the reader takes over the descriptor, the input and the libsndfile
 * handle. read() pulls interleaved float frames into a scratch buffer, splits them into
 * per-channel arrays and advances the frame count, and rewind() seeks back to frame 0.
 */
#include "DescriptorInput.h"
#include "DomainError.h"
#include "LibraryReaders.h"

#include <sndfile.h>

#include <memory>
#include <vector>

namespace kovix::platform {

namespace {

// libsndfile reads through these, never through the descriptor itself: sf_open_fd closes the
// descriptor when it fails, even when told not to, and the next reader needs it.
sf_count_t lengthForSndfile(void* input) {
    return static_cast<DescriptorInput*>(input)->size();
}
sf_count_t seekForSndfile(sf_count_t offset, int whence, void* input) {
    return static_cast<DescriptorInput*>(input)->seek(offset, whence);
}
// A failed read ends the audio early, which the block read above reports.
sf_count_t readForSndfile(void* buffer, sf_count_t count, void* input) {
    const std::int64_t got = static_cast<DescriptorInput*>(input)->read(buffer, std::size_t(count));
    // A negative result from the input becomes 0 bytes, so libsndfile sees the end of the data
    // rather than an error code.
    return got < 0 ? 0 : got;
}
sf_count_t writeForSndfile(const void*, sf_count_t, void*) {
    // The stream is only ever opened with SFM_READ, so a write reaches nothing and reports 0
    // bytes.
    return 0;
}
sf_count_t tellForSndfile(void* input) {
    return static_cast<DescriptorInput*>(input)->position();
}

class SndfileReader final : public AudioFileReader {
public:
    SndfileReader(SNDFILE* file, std::unique_ptr<DescriptorInput> input, Descriptor fd,
                  const SF_INFO& info, std::filesystem::path path)
        : fd_(std::move(fd)), input_(std::move(input)), file_(file), info_(info),
          path_(std::move(path)) {}
    ~SndfileReader() override { sf_close(file_); }

    std::uint32_t channelCount() const noexcept override { return std::uint32_t(info_.channels); }
    double sampleRate() const noexcept override { return info_.samplerate; }
    std::int64_t lengthFrames() const noexcept override { return info_.frames; }
    std::int64_t framePosition() const noexcept override { return position_; }
    bool holdsPlainSamples() const noexcept override {
        // The subtype bits name the sample encoding: a 16-bit PCM WAV gives true, while a
        // compressed subtype such as Vorbis falls to the default and gives false.
        switch (info_.format & SF_FORMAT_SUBMASK) {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_PCM_16:
            case SF_FORMAT_PCM_24:
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE:
                return true;
            default:
                return false;
        }
    }

    std::uint32_t storedSampleBytes() const noexcept override {
        // The container is checked first because a FLAC file also reports a PCM subtype. A 16-bit
        // FLAC must not answer 2 bytes, since its samples are stored coded.
        switch (info_.format & SF_FORMAT_TYPEMASK) {
            case SF_FORMAT_FLAC:
            case SF_FORMAT_OGG:
            case SF_FORMAT_MPEG:
                return AudioFileReader::storedSampleBytes(); // coded: no width of its own
            default:
                break;
        }
        switch (info_.format & SF_FORMAT_SUBMASK) {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
                return 1;
            case SF_FORMAT_PCM_16:
                return 2;
            case SF_FORMAT_PCM_24:
                return 3;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
                return 4;
            default:
                // SF_FORMAT_DOUBLE, like any other subtype not listed, gets the base class's
                // answer here.
                return AudioFileReader::storedSampleBytes();
        }
    }

    std::uint32_t read(float* const* channels, std::uint32_t capacity) override {
        const std::size_t count = std::size_t(info_.channels);
        // The buffer only ever grows and is reused across calls. For example, two channels with a
        // capacity of 512 need 1024 floats.
        if (interleaved_.size() < std::size_t(capacity) * count)
            interleaved_.resize(std::size_t(capacity) * count);
        // The count is in frames. Near the end of the file it can be below capacity, and at the
        // end it is 0.
        const sf_count_t got = sf_readf_float(file_, interleaved_.data(), capacity);
        // An error throws. A short read without an error just returns fewer frames.
        if (sf_error(file_) != SF_ERR_NO_ERROR)
            throw audioFileError(audioFileReadFailed, path_.filename().string());
        for (sf_count_t frame = 0; frame < got; ++frame)
            for (std::size_t channel = 0; channel < count; ++channel)
                channels[channel][frame] = interleaved_[std::size_t(frame) * count + channel];
        position_ += got;
        return std::uint32_t(got);
    }

    void rewind() override {
        // sf_seek returns the new frame offset, so a seek to the start returns 0 on success and -1
        // on failure.
        if (sf_seek(file_, 0, SEEK_SET) != 0)
            throw audioFileError(audioFileReadFailed, path_.filename().string());
        position_ = 0;
    }

private:
    Descriptor fd_;
    // input_ is declared after fd_ and so is destroyed before it. The destructor body closes file_
    // before either member is destroyed.
    std::unique_ptr<DescriptorInput> input_; // read by file_ until it closes
    SNDFILE* file_;
    SF_INFO info_;
    std::filesystem::path path_;
    std::int64_t position_ = 0;
    std::vector<float> interleaved_;
};

} // namespace

// fd is moved into the reader only on success. On every null return the caller still owns it and
// can hand it to another reader.
std::unique_ptr<AudioFileReader> openSndfileReader(Descriptor& fd,
                                                   const std::filesystem::path& path) {
    // libsndfile copies the table.
    static SF_VIRTUAL_IO io{lengthForSndfile, seekForSndfile, readForSndfile, writeForSndfile,
                            tellForSndfile};
    // The input reads through fd.get() without owning the descriptor.
    auto input = std::make_unique<DescriptorInput>(fd.get());
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, input.get());
    if (file == nullptr) return nullptr;
    // Without an exact frame count in its header (VBR without Xing, CBR without Info, pieces
    // joined with cat) an MPEG stream's frames are an estimate, and reading stops there.
    const bool mpegAudio = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (mpegAudio || info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        // The handle is closed while input is still alive, because input is destroyed only when
        // the function returns.
        sf_close(file);
        return nullptr;
    }
    return std::make_unique<SndfileReader>(file, std::move(input), std::move(fd), info, path);
}

} // namespace kovix::platform
