/*
 * Implements FrameConverter on libswresample: each frame is checked against the resampler's
 * recorded format, rate and layout, and a mismatch frees it and builds another for that frame.
 * Samples a resampler still holds come out through drain before it is replaced. After a drain the
 * resampler is freed, so the next frame always rebuilds.
 */
#include "FrameConverter.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace kovix::platform {

FrameConverter::~FrameConverter() {
    swr_free(&resampler_);
    av_channel_layout_uninit(&layout_);
}

bool FrameConverter::accepts(const AVFrame& frame) const noexcept {
    // A null resampler, as after drain or a failed rebuild, never accepts, which forces a rebuild.
    return resampler_ != nullptr && frame.format == format_ && frame.sample_rate == rate_ &&
           av_channel_layout_compare(&frame.ch_layout, &layout_) == 0;
}

bool FrameConverter::rebuild(const AVFrame& frame) {
    swr_free(&resampler_);
    av_channel_layout_uninit(&layout_);
    // Cleared first so a failed rebuild leaves no stale format that could match a later frame.
    format_ = -1;
    if (frame.ch_layout.nb_channels < 1 || frame.sample_rate < 1 ||
        av_get_bytes_per_sample(AVSampleFormat(frame.format)) == 0)
        return false;
    // Output in the frame's own layout: no channel is mixed into another. (FFmpeg 5.1 takes
    // the layouts as non-const pointers and only reads them.)
    auto* layout = const_cast<AVChannelLayout*>(&frame.ch_layout);
    // Input and output share the frame's layout; only the rate (to outputRate_) and format (to
    // planar float) change.
    if (swr_alloc_set_opts2(&resampler_, layout, AV_SAMPLE_FMT_FLTP, outputRate_, layout,
                            AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0 || av_channel_layout_copy(&layout_, &frame.ch_layout) < 0) {
        swr_free(&resampler_);
        return false;
    }
    format_ = frame.format;
    rate_ = frame.sample_rate;
    return true;
}

int FrameConverter::convert(const AVFrame& frame, std::vector<std::vector<float>>& planes) {
    frameTaken_ = true;
    if (!accepts(frame)) {
        // Held samples belong to the old layout, so they are drained first; frameTaken_ false
        // makes the caller resend this frame, which then finds a null resampler and rebuilds.
        if (resampler_ != nullptr && swr_get_delay(resampler_, outputRate_) > 0) {
            frameTaken_ = false;
            return drain(planes);
        }
        if (!rebuild(frame)) return -1;
    }
    return run(frame.extended_data, frame.nb_samples, planes);
}

int FrameConverter::drain(std::vector<std::vector<float>>& planes) {
    if (resampler_ == nullptr) {
        planes.clear();
        return 0;
    }
    // Null input with zero frames flushes what the resampler holds.
    const int drained = run(nullptr, 0, planes);
    // A drained resampler takes no more input: the next frame builds a new one.
    swr_free(&resampler_);
    return drained;
}

int FrameConverter::run(const std::uint8_t* const* input, int inputFrames,
                        std::vector<std::vector<float>>& planes) {
    // An upper bound on output for this input plus any delay; the planes are cut to the real count
    // below.
    const int capacity = swr_get_out_samples(resampler_, inputFrames);
    if (capacity < 0) return -1;
    const auto channels = std::size_t(layout_.nb_channels);
    planes.resize(channels);
    outputs_.resize(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        planes[c].resize(std::size_t(capacity));
        // swr_convert writes straight into each plane's storage.
        outputs_[c] = reinterpret_cast<std::uint8_t*>(planes[c].data());
    }
    const int converted = swr_convert(resampler_, outputs_.data(), capacity,
                                      const_cast<const std::uint8_t**>(input), inputFrames);
    if (converted < 0) return -1;
    for (auto& plane : planes) plane.resize(std::size_t(converted));
    return converted;
}

} // namespace kovix::platform
