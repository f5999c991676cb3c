/*
 * Writes WAV files through libsndfile in one of three forms: 32-bit float, 16-bit PCM or 24-bit
 * PCM. createWavWriter checks the format, opens the file and turns off the PEAK chunk. write()
 * interleaves the channel arrays into a float or 32-bit integer scratch buffer and hands whole
 * frames to libsndfile. close() syncs and closes the file, and the destructor closes it only if
 * close() did not. Every failure becomes an audioFileError that carries the shown name and, where
 * one was captured, the errno cause.
 */
#include "WavWriter.h"

#include "DomainError.h"
#include "FileOperations.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

namespace kovix::platform {

namespace {

class SndfileWavWriter final : public WavWriter {
public:
    SndfileWavWriter(SNDFILE* file, const WavFormat& format, std::string shownName)
        : file_(file),
          format_(format),
          shownName_(std::move(shownName)),
          stepsPerUnit_(std::ldexp(1.0, format.bits - 1)) {}
    ~SndfileWavWriter() override {
        if (file_ != nullptr) sf_close(file_);
    }

    void write(const float* const* channels, std::uint32_t frames) override {
        const std::size_t count = format_.channelCount;
        sf_count_t written = 0;
        // errno is cleared first so a failure reports a cause set during this write. If libsndfile
        // fails without a system error, the cause stays 0.
        errno = 0;
        if (format_.isFloat) {
            floats_.resize(std::size_t(frames) * count);
            for (std::size_t frame = 0; frame < frames; ++frame)
                for (std::size_t c = 0; c < count; ++c)
                    floats_[frame * count + c] = channels[c][frame];
            written = sf_writef_float(file_, floats_.data(), frames);
        } else {
            integers_.resize(std::size_t(frames) * count);
            for (std::size_t frame = 0; frame < frames; ++frame)
                for (std::size_t c = 0; c < count; ++c)
                    integers_[frame * count + c] = leftAligned(channels[c][frame]);
            written = sf_writef_int(file_, integers_.data(), frames);
        }
        if (written != sf_count_t(frames)) fail(errno);
    }

    void close() override {
        errno = 0;
        sf_write_sync(file_); // fsync: the file is complete on disk before it replaces anything
        const int syncError = sf_error(file_);
        const int cause = errno;
        // file_ is cleared before closing, so a throw from fail() below does not lead the
        // destructor to close the handle a second time.
        SNDFILE* file = file_;
        file_ = nullptr;
        errno = 0;
        // errno is cleared again so the close's cause is kept apart from the sync's, which was
        // saved in cause.
        const int closed = sf_close(file);
        // The sync failure is reported before the close failure. The file is already closed in
        // both cases.
        if (syncError != SF_ERR_NO_ERROR) fail(cause);
        if (closed != 0) fail(errno);
    }

private:
    // sf_writef_int takes 32-bit samples and keeps their top bits: the grid step k goes in as
    // k << (32 − bits), exactly, where libsndfile's own float path would rescale and re-round.
    std::int32_t leftAligned(float sample) const {
        // For example, 24 bits with a sample of 0.5 gives step 4194304, which becomes 1073741824
        // after the shift by 8. At 16 bits a sample of 1.0 gives 32768, which is clamped to 32767.
        double step = std::isnan(sample) ? 0.0 : double(sample) * stepsPerUnit_;
        step = std::clamp(step, -stepsPerUnit_, stepsPerUnit_ - 1.0);
        const auto k = static_cast<std::int64_t>(
            step < 0 ? step - 0.5 : step + 0.5); // nearest, halves away from 0
        // The shift is done on an unsigned value so that negative steps shift well-defined. At 16
        // bits, k = −1 becomes 0xFFFF0000, which is −65536.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(k) << (32 - format_.bits));
    }

    [[noreturn]] void fail(int cause) const {
        throw audioFileError(audioFileWriteFailed, shownName_, cause);
    }

    SNDFILE* file_;
    WavFormat format_;
    std::string shownName_;
    double stepsPerUnit_; // 2^(bits − 1)
    std::vector<float> floats_;
    std::vector<std::int32_t> integers_;
};

} // namespace

std::unique_ptr<WavWriter> createWavWriter(const std::filesystem::path& path,
                                           const WavFormat& format,
                                           const std::filesystem::path& shownAs) {
    std::string name = shownName(path, shownAs);
    int subtype = 0;
    // Only these three pairs give a subtype. A 24-bit float file or a 32-bit integer file leaves
    // the subtype at 0 and throws below.
    if (format.isFloat && format.bits == 32) subtype = SF_FORMAT_FLOAT;
    if (!format.isFloat && format.bits == 16) subtype = SF_FORMAT_PCM_16;
    if (!format.isFloat && format.bits == 24) subtype = SF_FORMAT_PCM_24;
    // Writing the check as !(rate >= 1) also turns away a NaN rate.
    if (subtype == 0 || format.channelCount < 1 || !(format.sampleRate >= 1) ||
        format.sampleRate > 1e7)
        throw audioFileError(audioFileWriteFailed, name);

    SF_INFO info{};
    // The rate is rounded to the nearest whole number, so 44100.4 is written as 44100.
    info.samplerate = int(std::lround(format.sampleRate));
    info.channels = int(format.channelCount);
    info.format = SF_FORMAT_WAV | subtype;
    errno = 0;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw audioFileError(audioFileWriteFailed, name, errno);
    // Without the PEAK chunk and its time stamp, two renders of the same audio are the same bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return std::make_unique<SndfileWavWriter>(file, format, std::move(name));
}

} // namespace kovix::platform
