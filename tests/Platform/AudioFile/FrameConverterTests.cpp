// The frame converter against frames built by hand, one per change a stream can make: sample
// format, channel layout and rate. Integer samples must arrive as exactly k / 2^15, float
// samples unchanged, every channel of the frame kept, and a rate change resampled without
// losing what the old resampler held back.

#include "FrameConverter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <memory>

namespace kovix::test {
namespace {

using platform::FrameConverter;
using Planes = std::vector<std::vector<float>>;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

constexpr int outputRate = 44100;

// A frame of `frames` samples per channel; sample i of channel c holds value(c, i).
Frame makeFrame(AVSampleFormat format, int channels, int rate, int frames,
                double (*value)(int channel, int index)) {
    Frame frame(av_frame_alloc());
    frame->format = format;
    frame->sample_rate = rate;
    frame->nb_samples = frames;
    av_channel_layout_default(&frame->ch_layout, channels);
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    const bool planar = av_sample_fmt_is_planar(format);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) {
            const int plane = planar ? c : 0;
            const int at = planar ? i : i * channels + c;
            if (format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P)
                reinterpret_cast<std::int16_t*>(frame->extended_data[plane])[at] =
                    std::int16_t(std::lround(value(c, i) * 32768));
            else
                reinterpret_cast<float*>(frame->extended_data[plane])[at] = float(value(c, i));
        }
    return frame;
}

double ramp(int channel, int index) {
    return (channel == 0 ? 1 : -1) * double(index % 200) / 256;
}

double sine1k(int, int index) {
    return 0.5 * std::sin(2 * M_PI * 1000 * index / 48000.0);
}

TEST(FrameConverter, FormatAndLayoutChangesConvertEveryFrameExactly) {
    FrameConverter converter(outputRate);
    Planes planes;
    struct Step {
        AVSampleFormat format;
        int channels;
    };
    for (const Step step :
         {Step{AV_SAMPLE_FMT_S16, 2}, Step{AV_SAMPLE_FMT_FLTP, 2}, Step{AV_SAMPLE_FMT_FLTP, 1},
          Step{AV_SAMPLE_FMT_S16P, 1}, Step{AV_SAMPLE_FMT_FLT, 2}}) {
        SCOPED_TRACE(av_get_sample_fmt_name(step.format) + std::string(" ") +
                     std::to_string(step.channels));
        const Frame frame = makeFrame(step.format, step.channels, outputRate, 1024, ramp);
        ASSERT_EQ(converter.convert(*frame, planes), 1024);
        EXPECT_TRUE(converter.frameTaken());
        ASSERT_EQ(planes.size(), std::size_t(step.channels));
        for (int c = 0; c < step.channels; ++c)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ(planes[std::size_t(c)][std::size_t(i)], float(ramp(c, i)))
                    << c << " " << i;
    }
    EXPECT_EQ(converter.drain(planes), 0);
}

TEST(FrameConverter, RateChangeDrainsTheOldResamplerBeforeTheNewOne) {
    FrameConverter converter(outputRate);
    Planes planes;
    std::int64_t total = 0;
    const Frame first = makeFrame(AV_SAMPLE_FMT_FLTP, 2, 48000, 4800, sine1k);
    const Frame second = makeFrame(AV_SAMPLE_FMT_FLTP, 2, outputRate, 1024, ramp);
    const int converted = converter.convert(*first, planes);
    ASSERT_GT(converted, 0);
    total += converted;

    // The first call for the new rate hands out what the old resampler held back.
    const int held = converter.convert(*second, planes);
    EXPECT_FALSE(converter.frameTaken());
    ASSERT_GT(held, 0);
    total += held;
    EXPECT_NEAR(double(total), 4800.0 * outputRate / 48000, 2) << "0.1 s stays 0.1 s";

    ASSERT_EQ(converter.convert(*second, planes), 1024);
    EXPECT_TRUE(converter.frameTaken());
    EXPECT_EQ(planes[1][199], float(ramp(1, 199)));
    EXPECT_EQ(converter.drain(planes), 0);
}

TEST(FrameConverter, FrameWithoutChannelsOrRateIsRefused) {
    FrameConverter converter(outputRate);
    Planes planes;
    Frame frame = makeFrame(AV_SAMPLE_FMT_FLTP, 2, outputRate, 16, ramp);
    frame->sample_rate = 0;
    EXPECT_EQ(converter.convert(*frame, planes), -1);
}

} // namespace
} // namespace kovix::test
