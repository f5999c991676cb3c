#include "RateConverter.h"

#include <zita-resampler/resampler.h>

#include <algorithm>
#include <cmath>

#include "AudioOutputError.h"

namespace kovix::platform {

namespace {
constexpr unsigned kStereo = 2;
constexpr unsigned kHalfLength = 64; // filter taps per side: flat to 20 kHz at 44.1 kHz

bool wholeRate(double rate) {
    return rate >= 1 && rate <= 1e7 && rate == std::floor(rate);
}
} // namespace

RateConverter::RateConverter(double sourceRate, double outputRate)
    : resampler_(std::make_unique<Resampler>()), sourcePerOutput_(sourceRate / outputRate) {
    if (!wholeRate(sourceRate) || !wholeRate(outputRate) ||
        resampler_->setup(unsigned(sourceRate), unsigned(outputRate), kStereo, kHalfLength) != 0)
        throw noOutputAtRateError(sourceRate);
    // Up to one source frame more than the ratio asks for is pulled ahead.
    const auto sourceFrames = std::size_t(std::ceil(maxFrames * sourcePerOutput_)) + 1;
    sourceLeft_.resize(sourceFrames);
    sourceRight_.resize(sourceFrames);
    interleavedSource_.resize(sourceFrames * kStereo);
    interleavedOutput_.resize(std::size_t(maxFrames) * kStereo);
    // Prime the filter with its own delay of silence, so the first output frame is the first
    // source frame instead of the filter's start-up.
    resampler_->inp_count = unsigned(resampler_->inpsize() / 2 - 1);
    resampler_->inp_data = nullptr;
    resampler_->out_count = 1u << 30;
    resampler_->out_data = nullptr;
    resampler_->process();
    resampler_->inp_count = 0;
}

RateConverter::~RateConverter() = default;

uint32_t RateConverter::latencySourceFrames() const noexcept {
    return uint32_t(resampler_->inpsize() / 2 - 1);
}

int32_t RateConverter::render(const RenderCallback& source, float* const* channels, uint32_t frames,
                              bool& silence) noexcept {
    frames = std::min(frames, maxFrames);
    Resampler& resampler = *resampler_;
    uint32_t done = 0;
    while (done < frames) {
        if (resampler.inp_count == 0) {
            // Just the source frames this cycle needs, so the position stays close to the ear.
            const auto wanted = uint32_t(std::clamp<double>(
                std::ceil((frames - done) * sourcePerOutput_), 1, double(sourceLeft_.size())));
            float* const pulled[kStereo] = {sourceLeft_.data(), sourceRight_.data()};
            sourceSilent_ = false;
            const int32_t status = source(pulled, kStereo, wanted, sourceSilent_);
            if (status != 0) return status;
            for (uint32_t i = 0; i < wanted; ++i) {
                interleavedSource_[2 * i] = sourceLeft_[i];
                interleavedSource_[2 * i + 1] = sourceRight_[i];
            }
            resampler.inp_data = interleavedSource_.data();
            resampler.inp_count = wanted;
        }
        resampler.out_data = interleavedOutput_.data() + std::size_t(done) * kStereo;
        resampler.out_count = frames - done;
        resampler.process();
        done = frames - resampler.out_count;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        channels[0][i] = interleavedOutput_[2 * i];
        channels[1][i] = interleavedOutput_[2 * i + 1];
    }
    silence = sourceSilent_;
    return 0;
}

} // namespace kovix::platform
