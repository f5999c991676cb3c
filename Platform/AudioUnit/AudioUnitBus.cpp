/*
 * Checks bus formats: construction refuses zero channels, and setFormat also refuses counts above
 * the maximum, leaving the old format in place.
 */
#include "AudioUnitBus.h"

#include "AudioUnitStatus.h"

namespace kovix::platform {

AudioUnitBus::AudioUnitBus(const AudioFormat& format) : format_(format) {
    if (format.channelCount == 0) throw StatusError(kAudioUnitErr_FormatNotSupported);
}

void AudioUnitBus::setFormat(const AudioFormat& format) {
    if (format.channelCount == 0 || format.channelCount > maximumChannelCount_)
        throw StatusError(kAudioUnitErr_FormatNotSupported);
    format_ = format;
}

} // namespace kovix::platform
