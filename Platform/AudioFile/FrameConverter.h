// Converts decoded FFmpeg frames to planar 32-bit float at one output rate.
//
// A stream may change its channel layout, sample rate or sample format between frames
// (concatenated ADTS AAC does), so every frame is compared with what the resampler was built
// for, and a differing frame gets a new resampler. Converting with a stale one would read
// planes the frame does not have. A resampler that changes the rate holds samples back; they
// come out before the resampler is replaced and at the end of the stream (drain), so no audio
// is lost at a change. Each conversion keeps the channels of the frame it came from: mapping
// them onto the stream's channels is the reader's job.
//
// Threads and allocation: one thread at a time; converting allocates (not for real-time use).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace kovix::platform {

class FrameConverter {
public:
    explicit FrameConverter(int outputRate) noexcept : outputRate_(outputRate) {}
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Converts frame into planes (one vector per channel, replaced) and returns the frames
    // written, or -1 when the frame cannot be converted (no channels, no rate, an unknown
    // format). When the frame differs from the last one and the old resampler still holds
    // samples, those are written instead, in the old layout, and frameTaken() is false: call
    // again with the same frame.
    int convert(const AVFrame& frame, std::vector<std::vector<float>>& planes);
    bool frameTaken() const noexcept { return frameTaken_; }

    // Writes what the resampler still holds (only a rate-changing one holds anything) and
    // returns the frames written, 0 when nothing is left, or -1 on failure. The next frame
    // gets a new resampler.
    int drain(std::vector<std::vector<float>>& planes);

private:
    bool accepts(const AVFrame& frame) const noexcept;
    bool rebuild(const AVFrame& frame);
    int run(const std::uint8_t* const* input, int inputFrames,
            std::vector<std::vector<float>>& planes);

    int outputRate_;
    SwrContext* resampler_ = nullptr;
    AVChannelLayout layout_{};
    int format_ = -1;
    int rate_ = 0;
    bool frameTaken_ = true;
    std::vector<std::uint8_t*> outputs_;
};

} // namespace kovix::platform
