// FFmpeg reader for what libsndfile and mpg123 leave (M4A/AAC and others).
//
// The length is counted by decoding the whole stream once at opening: container lengths of
// compressed audio are estimates, and an AAC stream's last packet decodes its padding too.
// Decoded audio is cut at the stream's duration where the container states one, so the
// encoder's padding never counts; the decoder itself drops the priming samples the container
// marks. The channel count is the most any part of the stream has: a mono part feeds every
// channel, as a mono file does, and a part with fewer channels fills the first ones (a stereo
// part of a 5.1 stream its front left and right). Both passes read the one descriptor the file
// was opened with.

#include "CountingProgress.h"
#include "DescriptorInput.h"
#include "DomainError.h"
#include "FrameConverter.h"
#include "LibraryReaders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace kovix::platform {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct InputCloser {
    void operator()(AVIOContext* c) const {
        av_freep(&c->buffer);
        avio_context_free(&c);
    }
};

int readForFFmpeg(void* opaque, std::uint8_t* buffer, int size) {
    const std::int64_t got = static_cast<DescriptorInput*>(opaque)->read(buffer, std::size_t(size));
    if (got < 0) return AVERROR(errno);
    return got == 0 ? AVERROR_EOF : int(got);
}

std::int64_t seekForFFmpeg(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<DescriptorInput*>(opaque);
    const std::int64_t result =
        (whence & AVSEEK_SIZE) != 0 ? input->size() : input->seek(offset, whence & ~AVSEEK_FORCE);
    return result < 0 ? AVERROR(errno) : result;
}

// One pass over the audio stream: demux, decode, convert to planar float at the stream's rate.
class Decoder {
public:
    explicit Decoder(int fd) : input_(fd) {}
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Reads the descriptor from its start. Returns false when FFmpeg cannot open the file or
    // finds no decodable audio stream.
    bool open(const std::filesystem::path& path) {
        constexpr int bufferBytes = 1 << 16;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(bufferBytes));
        if (buffer == nullptr) return false;
        io_.reset(avio_alloc_context(buffer, bufferBytes, 0, &input_, readForFFmpeg, nullptr,
                                     seekForFFmpeg));
        if (!io_) {
            av_free(buffer);
            return false;
        }
        AVFormatContext* format = avformat_alloc_context();
        if (format == nullptr) return false;
        format->pb = io_.get();
        // The name only hints at the format. The whitelist keeps demuxers from opening anything
        // but local files beside it, and "file:" keeps a name such as "concat:a|b" from being
        // taken as another protocol where one does.
        const std::string url = "file:" + std::filesystem::absolute(path).string();
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0) return false; // the context is freed; the input stays ours
        format_.reset(format);
        if (avformat_find_stream_info(format, nullptr) < 0) return false;

        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || codec == nullptr) return false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (int(i) != stream_) format->streams[i]->discard = AVDISCARD_ALL;

        const AVStream* stream = format->streams[stream_];
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_ || avcodec_parameters_to_context(codec_.get(), stream->codecpar) < 0 ||
            avcodec_open2(codec_.get(), codec, nullptr) < 0)
            return false;
        channels_ = codec_->ch_layout.nb_channels;
        rate_ = codec_->sample_rate;
        if (channels_ < 1 || rate_ < 1) return false;
        converter_.emplace(rate_);

        // A container that states the stream's length (M4A) lets the padding of the last
        // packet be cut off. A length guessed from the bitrate (raw ADTS AAC) says nothing:
        // 30 s of audio can claim 5 s, so such a stream is read to its end. An MP3's frame
        // count covers only the first of pieces joined with cat; its padding the demuxer drops.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 &&
            format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE &&
            stream->codecpar->codec_id != AV_CODEC_ID_MP3)
            durationFrames_ =
                av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate_});
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        return packet_ && frame_;
    }

    // The channels and rate the stream opens with. Later frames are converted to this rate;
    // their channel count may differ (planes.size() of each result).
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    // How far the demuxer has read into the file, of its size.
    std::int64_t bytesRead() const { return input_.position(); }
    std::int64_t fileBytes() const { return input_.size(); }

    // Decodes the next piece of audio into planes (one vector per channel of that piece,
    // replaced). Returns the number of frames, 0 at the end of the stream or of its stated
    // length; -1 on a decoding error.
    int next(std::vector<std::vector<float>>& planes) {
        while (delivered_ < durationFrames_) {
            if (holding_) {
                const int converted = converter_->convert(*frame_, planes);
                if (converter_->frameTaken()) {
                    holding_ = false;
                    av_frame_unref(frame_.get());
                }
                if (converted < 0) return -1;
                if (const int kept = keepWithinDuration(planes, converted); kept > 0) return kept;
                continue;
            }
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == 0) {
                holding_ = true;
                continue;
            }
            if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && flushed_)) {
                const int drained = converter_->drain(planes);
                return drained < 0 ? -1 : keepWithinDuration(planes, drained);
            }
            if (received != AVERROR(EAGAIN)) return -1;
            const int read = av_read_frame(format_.get(), packet_.get());
            if (read == AVERROR_EOF) {
                flushed_ = true;
                if (avcodec_send_packet(codec_.get(), nullptr) < 0) return -1;
                continue;
            }
            if (read < 0) return -1;
            int sent = 0;
            if (packet_->stream_index == stream_)
                sent = avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            // A packet the decoder refuses as invalid holds no audio to read: the frame a cut
            // tore off, the tags (ID3) between MP3 pieces joined with cat. ffmpeg skips it too.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) return -1;
        }
        return 0;
    }

private:
    // Cuts at the stated duration: the padding of the last packet is not audio.
    int keepWithinDuration(std::vector<std::vector<float>>& planes, int frames) {
        const std::int64_t allowed =
            std::min<std::int64_t>(frames, std::max<std::int64_t>(0, durationFrames_ - delivered_));
        delivered_ += allowed;
        for (auto& plane : planes) plane.resize(std::size_t(allowed));
        return int(allowed);
    }

    DescriptorInput input_;
    std::unique_ptr<AVIOContext, InputCloser> io_; // outlives format_, which reads through it
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<AVPacket, PacketCloser> packet_;
    std::unique_ptr<AVFrame, FrameCloser> frame_;
    std::optional<FrameConverter> converter_;
    int stream_ = -1;
    int channels_ = 0;
    int rate_ = 0;
    bool flushed_ = false;
    bool holding_ = false; // frame_ holds a decoded frame the converter has not taken yet
    std::int64_t durationFrames_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t delivered_ = 0;
};

class FFmpegReader final : public AudioFileReader {
public:
    FFmpegReader(Descriptor fd, std::unique_ptr<Decoder> decoder, std::int64_t length,
                 std::uint32_t channels, std::filesystem::path path)
        : fd_(std::move(fd)),
          decoder_(std::move(decoder)),
          length_(length),
          channels_(channels),
          path_(std::move(path)) {}

    std::uint32_t channelCount() const noexcept override { return channels_; }
    double sampleRate() const noexcept override { return decoder_->rate(); }
    std::int64_t lengthFrames() const noexcept override { return length_; }
    std::int64_t framePosition() const noexcept override { return position_; }
    bool holdsPlainSamples() const noexcept override { return false; }

    std::uint32_t read(float* const* channels, std::uint32_t capacity) override {
        std::uint32_t filled = 0;
        while (filled < capacity) {
            if (offset_ == pendingFrames()) {
                offset_ = 0;
                const int got = decoder_->next(pending_);
                // Counting saw every piece: one with more channels means the file changed.
                if (got < 0 || pending_.size() > channels_)
                    throw audioFileError(audioFileReadFailed, path_.filename().string());
                if (got == 0) {
                    pending_.clear(); // the end: nothing of the last frame may be delivered again
                    break;
                }
            }
            const std::size_t take =
                std::min<std::size_t>(capacity - filled, pendingFrames() - offset_);
            const std::size_t parts = pending_.size();
            for (std::size_t c = 0; c < channels_; ++c) {
                float* out = channels[c] + filled;
                if (parts == 1 || c < parts)
                    std::copy_n(pending_[parts == 1 ? 0 : c].data() + offset_, take, out);
                else
                    std::fill_n(out, take, 0.0f);
            }
            offset_ += take;
            filled += std::uint32_t(take);
        }
        position_ += filled;
        return filled;
    }

    // A new pass over the same descriptor: demuxers of raw streams cannot seek exactly.
    void rewind() override {
        auto decoder = std::make_unique<Decoder>(fd_.get());
        if (!decoder->open(path_))
            throw audioFileError(audioFileReadFailed, path_.filename().string());
        decoder_ = std::move(decoder);
        pending_.clear();
        offset_ = 0;
        position_ = 0;
    }

private:
    std::size_t pendingFrames() const { return pending_.empty() ? 0 : pending_[0].size(); }

    Descriptor fd_; // read by decoder_ until it ends
    std::unique_ptr<Decoder> decoder_;
    std::int64_t length_;
    std::uint32_t channels_;
    std::filesystem::path path_;
    std::int64_t position_ = 0;
    std::vector<std::vector<float>> pending_;
    std::size_t offset_ = 0;
};

} // namespace

std::unique_ptr<AudioFileReader> openFFmpegReader(
    Descriptor& fd, const std::filesystem::path& path,
    const std::function<void()>& betweenCountAndRead) {
    // The system writes no log; FFmpeg's level is process-wide, so it is set once.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    std::int64_t length = 0;
    std::size_t channels = 0;
    {
        Decoder counter(fd.get());
        if (!counter.open(path)) return nullptr;
        channels = std::size_t(counter.channels());
        CountingWalk walk(counter.fileBytes(), 0.5); // counting decodes it as reading does
        std::vector<std::vector<float>> planes;
        while (true) {
            walk.walked(counter.bytesRead()); // a long stream takes seconds to count
            const int got = counter.next(planes);
            if (got < 0) return nullptr;
            if (got == 0) break;
            length += got;
            channels = std::max(channels, planes.size());
        }
    }
    if (length == 0) return nullptr; // nothing decodes: no audio
    if (betweenCountAndRead) betweenCountAndRead();
    auto decoder = std::make_unique<Decoder>(fd.get());
    if (!decoder->open(path)) return nullptr;
    return std::make_unique<FFmpegReader>(std::move(fd), std::move(decoder), length,
                                          std::uint32_t(channels), path);
}

} // namespace kovix::platform
