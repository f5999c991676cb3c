#include "StereoSource.h"

#include <algorithm>

namespace kovix::dsp {

StereoSource::StereoSource(uint64_t frames)
    : left_(new float[frames]()), right_(new float[frames]()), frames_(frames) {}

bool StereoSource::load(const float* left, const float* right, uint64_t offset,
                        uint32_t count) noexcept {
    if (offset > frames_ || frames_ - offset < count) return false;
    if (count == 0) return true;
    std::copy_n(left, count, left_.get() + offset);
    std::copy_n(right, count, right_.get() + offset);
    return true;
}

void StereoSource::read(uint64_t cursor, float* left, float* right, uint32_t count) const noexcept {
    const uint64_t available = cursor < frames_ ? frames_ - cursor : 0;
    const uint32_t copied = uint32_t(std::min<uint64_t>(available, count));
    if (copied > 0) {
        std::copy_n(left_.get() + cursor, copied, left);
        std::copy_n(right_.get() + cursor, copied, right);
    }
    std::fill(left + copied, left + count, 0.0f);
    std::fill(right + copied, right + count, 0.0f);
}

} // namespace kovix::dsp
