// The buses of an audio unit: one format each, and the arrays the host sees.
//
// A bus refuses a format with more channels than its maximum by throwing
// StatusError(kAudioUnitErr_FormatNotSupported) and keeps its format; everything else is accepted
// here and judged by the unit when it allocates. Formats are set by the host on its control
// thread, never while the unit renders; a bus is not safe for concurrent writes.
#pragma once

#include "AudioFormat.h"

#include <memory>
#include <vector>

namespace kovix::platform {

class AudioUnitBus final {
public:
    // Throws StatusError(kAudioUnitErr_FormatNotSupported) for a format without channels.
    explicit AudioUnitBus(const AudioFormat& format);

    const AudioFormat& format() const noexcept { return format_; }
    // Throws StatusError(kAudioUnitErr_FormatNotSupported) when the format has no channel or
    // more than maximumChannelCount(); the format stays as it was then.
    void setFormat(const AudioFormat& format);

    std::uint32_t maximumChannelCount() const noexcept { return maximumChannelCount_; }
    void setMaximumChannelCount(std::uint32_t count) noexcept { maximumChannelCount_ = count; }

private:
    AudioFormat format_;
    std::uint32_t maximumChannelCount_ = UINT32_MAX;
};

enum class BusType : std::uint8_t { input, output };

class AudioUnitBusArray final {
public:
    AudioUnitBusArray(BusType type, std::vector<std::shared_ptr<AudioUnitBus>> buses)
        : type_(type), buses_(std::move(buses)) {}

    BusType busType() const noexcept { return type_; }
    std::size_t count() const noexcept { return buses_.size(); }
    // Precondition: index < count().
    AudioUnitBus& operator[](std::size_t index) const noexcept { return *buses_[index]; }

private:
    BusType type_;
    std::vector<std::shared_ptr<AudioUnitBus>> buses_;
};

} // namespace kovix::platform
