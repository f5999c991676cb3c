// mpg123 reader for MPEG audio.
//
// An MP3's header states its length only when the encoder wrote a frame count (Xing/Info), and
// pieces joined with cat run on past it. The length is therefore counted at opening by
// mpg123's scan, which parses every frame without decoding it (milliseconds for a song), with
// the encoder's delay and padding removed where a LAME tag states them. A LAME tag's count is
// exact: audio that ends before it is a file cut short, which reads short (a read error above),
// never a shorter song.
//
// The channel count is the most any frame has: a mono part of a stereo stream feeds both
// channels. A stream whose sample rate changes on the way is left to FFmpeg, which resamples.

#include "Cancellation.h"
#include "DescriptorInput.h"
#include "DomainError.h"
#include "LibraryReaders.h"

#include <mpg123.h>
#include <unistd.h>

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

// Walks the frame headers after the first one, whose shape is given. Returns false when the
// rate changes or a frame cannot be parsed; the shape then says nothing.
bool parseShape(mpg123_handle* handle, StreamShape& shape) {
    int result = MPG123_OK;
    while ((result = mpg123_framebyframe_next(handle)) == MPG123_OK ||
           result == MPG123_NEW_FORMAT) {
        throwIfCancelled(); // hours of frames take a while to walk
        mpg123_frameinfo frame{};
        if (mpg123_info(handle, &frame) != MPG123_OK || frame.rate != shape.rate) return false;
        shape.channels = std::max(shape.channels, frame.mode == MPG123_M_MONO ? 1 : 2);
    }
    return result == MPG123_DONE;
}

// Opens a pass with float output at the given rates and channel counts: mpg123 never
// resamples, and turns mono frames into stereo where only stereo is allowed.
MpegPass openPass(int fd, const long* rates, std::size_t rateCount, int channels) {
    MpegPass pass{std::make_unique<DescriptorInput>(fd),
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
    Mpg123Reader(MpegPass pass, int fd, StreamShape shape, std::int64_t length,
                 std::filesystem::path path)
        : pass_(std::move(pass)), fd_(fd), shape_(shape), length_(length), path_(std::move(path)) {}
    ~Mpg123Reader() override {
        pass_.handle.reset();
        close(fd_);
    }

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
    MpegPass pass_;
    int fd_;
    StreamShape shape_;
    std::int64_t length_;
    std::filesystem::path path_;
    std::int64_t position_ = 0;
    bool ended_ = false;
    std::vector<float> interleaved_;
};

} // namespace

std::unique_ptr<AudioFileReader> openMpg123Reader(int fd, const std::filesystem::path& path) {
    // A no-op since mpg123 1.27, required before; not safe to run in parallel with itself.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);

    // Counting: the frame headers, then the scan.
    StreamShape shape;
    std::int64_t length = 0;
    {
        const MpegPass counter = openPass(fd, rates, rateCount, MPG123_MONO | MPG123_STEREO);
        mpg123_handle* handle = counter.handle.get();
        int encoding = 0;
        // The first frame's format; finding it parses the header frame in front of it.
        if (handle == nullptr ||
            mpg123_getformat(handle, &shape.rate, &shape.channels, &encoding) != MPG123_OK)
            return nullptr;
        // Before the scan the length is the header's: exact where a LAME tag states the
        // encoder's delay (its frame count comes with it), an estimate from the first frames
        // otherwise.
        long delay = -1;
        double unused = 0;
        mpg123_getstate(handle, MPG123_ENC_DELAY, &delay, &unused);
        const off_t stated = delay >= 0 ? mpg123_length(handle) : off_t(0);
        if (!parseShape(handle, shape) || mpg123_seek(handle, 0, SEEK_SET) != 0 ||
            mpg123_scan(handle) != MPG123_OK)
            return nullptr;
        const off_t counted = mpg123_length(handle);
        if (counted < 0) return nullptr;
        length = std::max<std::int64_t>(counted, stated);
    }

    // Reading: a second pass from the start, at the stream's one rate and channel count.
    MpegPass reading =
        openPass(fd, &shape.rate, 1, shape.channels == 2 ? MPG123_STEREO : MPG123_MONO);
    if (!reading.handle) return nullptr;
    return std::make_unique<Mpg123Reader>(std::move(reading), fd, shape, length, path);
}

} // namespace kovix::platform
