#include "PCMBuffer.h"

namespace kovix::platform {

PCMBuffer::PCMBuffer(const AudioFormat& format, std::uint32_t frameCapacity) : format_(format) {
    channels_.reserve(format.channelCount);
    // At least one frame each, so a channel pointer is never null.
    for (std::uint32_t c = 0; c < format.channelCount; ++c)
        channels_.push_back(std::make_unique<float[]>(frameCapacity == 0 ? 1 : frameCapacity));
}

} // namespace kovix::platform
