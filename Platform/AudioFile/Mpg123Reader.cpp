// mpg123 reader for MPEG audio.
//
// An MP3's header states its length only when the encoder wrote a frame count (Xing/Info), and
// neither that count nor a length guessed from the bitrate is the audio: pieces joined with cat
// run on past it, a file cut short (a broken download) ends before it. The length is therefore
// what decodes, counted at opening by one walk over every frame header without decoding
// (milliseconds for a song, seconds for a day of audio; cancellable, with progress by bytes
// walked). mpg123 learns the true frame count from that walk, so its length is the decoded one:
// the encoder's delay removed where a LAME tag states it, and its padding too where the file
// holds every frame the tag counts. A frame torn off by the cut holds no audio to decode.
//
// The channel count is the most any frame has: a mono part of a stereo stream feeds both
// channels. A stream whose sample rate changes on the way is left to FFmpeg, which resamples.

#include "CountingProgress.h"
#include "DescriptorInput.h"
#include "DomainError.h"
#include "LibraryReaders.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace kovix::platform {

namespace {

struct HandleCloser {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

// One pass over the file: mpg123 reads it from its start at a position of its own.
struct MpegPass {
    std::unique_ptr<DescriptorInput> input; // outlives handle, which reads through it
    std::unique_ptr<mpg123_handle, HandleCloser> handle;
};

ssize_t readForMpg123(void* input, void* buffer, std::size_t size) {
    return ssize_t(static_cast<DescriptorInput*>(input)->read(buffer, size));
}
off_t seekForMpg123(void* input, off_t offset, int whence) {
    return off_t(static_cast<DescriptorInput*>(input)->seek(offset, whence));
}

struct StreamShape {
    long rate = 0;
    int channels = 0;
};

// Walks the frame headers after the first one, whose shape is given, to the end of the file.
// Returns false when the rate changes or a frame cannot be parsed; the shape then says nothing.
bool walkFrames(mpg123_handle* handle, const DescriptorInput& input, StreamShape& shape) {
    // Parsing a frame's header costs a small part of decoding it.
    CountingWalk walk(input.size(), 0.05);
    int result = MPG123_OK;
    while ((result = mpg123_framebyframe_next(handle)) == MPG123_OK ||
           result == MPG123_NEW_FORMAT) {
        walk.walked(input.position()); // hours of frames take seconds to walk
        mpg123_frameinfo frame{};
        if (mpg123_info(handle, &frame) != MPG123_OK || frame.rate != shape.rate) return false;
        shape.channels = std::max(shape.channels, frame.mode == MPG123_M_MONO ? 1 : 2);
    }
    return result == MPG123_DONE;
}

// Opens a pass with float output at the given rates and channel counts: mpg123 never
// resamples, and turns mono frames into stereo where only stereo is allowed.
MpegPass openPass(const Descriptor& fd, const long* rates, std::size_t rateCount, int channels) {
    MpegPass pass{std::make_unique<DescriptorInput>(fd.get()),
                  std::unique_ptr<mpg123_handle, HandleCloser>(mpg123_new(nullptr, nullptr))};
    mpg123_handle* handle = pass.handle.get();
    if (handle == nullptr) return {};
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
    mpg123_format_none(handle);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], channels, MPG123_ENC_FLOAT_32);
    if (mpg123_replace_reader_handle(handle, readForMpg123, seekForMpg123, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, pass.input.get()) != MPG123_OK)
        return {};
    return pass;
}

class Mpg123Reader final : public AudioFileReader {
public:
    Mpg123Reader(Descriptor fd, MpegPass pass, StreamShape shape, std::int64_t length,
                 std::filesystem::path path)
        : fd_(std::move(fd)), pass_(std::move(pass)), shape_(shape), length_(length),
          path_(std::move(path)) {}

    std::uint32_t channelCount() const noexcept override { return std::uint32_t(shape_.channels); }
    double sampleRate() const noexcept override { return double(shape_.rate); }
    std::int64_t lengthFrames() const noexcept override { return length_; }
    std::int64_t framePosition() const noexcept override { return position_; }
    bool holdsPlainSamples() const noexcept override { return false; }

    std::uint32_t read(float* const* channels, std::uint32_t capacity) override {
        const auto count = std::size_t(shape_.channels);
        std::uint32_t filled = 0;
        while (filled < capacity && !ended_) {
            const std::size_t wanted = std::size_t(capacity - filled) * count;
            if (interleaved_.size() < wanted) interleaved_.resize(wanted);
            std::size_t bytes = 0;
            const int result = mpg123_read(pass_.handle.get(),
                                           reinterpret_cast<unsigned char*>(interleaved_.data()),
                                           wanted * sizeof(float), &bytes);
            const std::size_t frames = bytes / (sizeof(float) * count);
            for (std::size_t c = 0; c < count; ++c)
                for (std::size_t i = 0; i < frames; ++i)
                    channels[c][filled + i] = interleaved_[i * count + c];
            filled += std::uint32_t(frames);
            // The output format is fixed; mpg123 announces it again where the frames change.
            if (result == MPG123_DONE)
                ended_ = true;
            else if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                throw audioFileError(audioFileReadFailed, path_.filename().string());
        }
        position_ += filled;
        return filled;
    }

    void rewind() override {
        if (mpg123_seek(pass_.handle.get(), 0, SEEK_SET) != 0)
            throw audioFileError(audioFileReadFailed, path_.filename().string());
        position_ = 0;
        ended_ = false;
    }

private:
    Descriptor fd_; // read by pass_ until it ends
    MpegPass pass_;
    StreamShape shape_;
    std::int64_t length_;
    std::filesystem::path path_;
    std::int64_t position_ = 0;
    bool ended_ = false;
    std::vector<float> interleaved_;
};

} // namespace

std::unique_ptr<AudioFileReader> openMpg123Reader(Descriptor& fd,
                                                  const std::filesystem::path& path) {
    // A no-op since mpg123 1.27, required before; not safe to run in parallel with itself.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);

    // Counting: one walk over the frame headers. At its end mpg123 knows how many frames there
    // are and gives the length that decodes (a full scan, mpg123_scan, would walk the file again
    // and could not be stopped).
    StreamShape shape;
    std::int64_t length = 0;
    {
        const MpegPass counter = openPass(fd, rates, rateCount, MPG123_MONO | MPG123_STEREO);
        mpg123_handle* handle = counter.handle.get();
        int encoding = 0;
        // The first frame's format; finding it parses the header frame in front of it.
        if (handle == nullptr ||
            mpg123_getformat(handle, &shape.rate, &shape.channels, &encoding) != MPG123_OK ||
            !walkFrames(handle, *counter.input, shape))
            return nullptr;
        const off_t counted = mpg123_length(handle);
        if (counted < 0) return nullptr;
        length = counted;
    }

    // Reading: a second pass from the start, at the stream's one rate and channel count.
    MpegPass reading =
        openPass(fd, &shape.rate, 1, shape.channels == 2 ? MPG123_STEREO : MPG123_MONO);
    if (!reading.handle) return nullptr;
    return std::make_unique<Mpg123Reader>(std::move(fd), std::move(reading), shape, length, path);
}

} // namespace kovix::platform
