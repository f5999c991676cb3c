#include "DomainError.h"
#include "LibraryReaders.h"

#include <sndfile.h>
#include <unistd.h>

#include <vector>

namespace kovix::platform {

namespace {

class SndfileReader final : public AudioFileReader {
public:
    SndfileReader(SNDFILE* file, int fd, const SF_INFO& info, std::filesystem::path path)
        : file_(file), fd_(fd), info_(info), path_(std::move(path)) {}
    ~SndfileReader() override {
        sf_close(file_);
        close(fd_);
    }

    std::uint32_t channelCount() const noexcept override { return std::uint32_t(info_.channels); }
    double sampleRate() const noexcept override { return info_.samplerate; }
    std::int64_t lengthFrames() const noexcept override { return info_.frames; }
    std::int64_t framePosition() const noexcept override { return position_; }
    bool holdsPlainSamples() const noexcept override {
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

    std::uint32_t read(float* const* channels, std::uint32_t capacity) override {
        const std::size_t count = std::size_t(info_.channels);
        if (interleaved_.size() < std::size_t(capacity) * count)
            interleaved_.resize(std::size_t(capacity) * count);
        const sf_count_t got = sf_readf_float(file_, interleaved_.data(), capacity);
        if (sf_error(file_) != SF_ERR_NO_ERROR)
            throw audioFileError(audioFileReadFailed, path_.filename().string());
        for (sf_count_t frame = 0; frame < got; ++frame)
            for (std::size_t channel = 0; channel < count; ++channel)
                channels[channel][frame] = interleaved_[std::size_t(frame) * count + channel];
        position_ += got;
        return std::uint32_t(got);
    }

private:
    SNDFILE* file_;
    int fd_;
    SF_INFO info_;
    std::filesystem::path path_;
    std::int64_t position_ = 0;
    std::vector<float> interleaved_;
};

} // namespace

std::unique_ptr<AudioFileReader> openSndfileReader(int fd, const std::filesystem::path& path) {
    // The descriptor stays ours (close_desc false): libsndfile closes it on some failure paths
    // and not on others, and a second close could hit another thread's file.
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (file == nullptr) return nullptr;
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        sf_close(file);
        return nullptr;
    }
    return std::make_unique<SndfileReader>(file, fd, info, path);
}

} // namespace kovix::platform
