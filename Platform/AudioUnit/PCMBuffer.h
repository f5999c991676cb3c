// A block of non-interleaved 32-bit float channels with a fixed frame capacity.
//
// All memory is allocated by the constructor (std::bad_alloc when short) and zeroed; the channel
// pointers never change afterwards, so a real-time thread may write through them while the
// buffer lives.
#pragma once

#include "AudioFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kovix::platform {

class PCMBuffer final {
public:
    // Precondition: format.channelCount >= 1.
    PCMBuffer(const AudioFormat& format, std::uint32_t frameCapacity);

    const AudioFormat& format() const noexcept { return format_; }
    // Precondition: channel < format().channelCount.
    float* channel(std::uint32_t channel) const noexcept { return channels_[channel].get(); }

private:
    AudioFormat format_;
    std::vector<std::unique_ptr<float[]>> channels_;
};

} // namespace kovix::platform
