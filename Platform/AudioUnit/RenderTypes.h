// What crosses a render call: timestamp, buffer list, action flags, the host's real-time events
// and the blocks that render or pull audio.
//
// Real-time rule: a render call and the pull it makes run on the host's render thread. They
// must not allocate, lock, log or block; calling a std::function does none of these, building
// one may, so blocks are made before rendering starts and only called during it.
#pragma once

#include "AudioUnitStatus.h"

#include <cstdint>
#include <functional>

namespace kovix::platform {

struct AudioTimeStamp {
    double sampleTime = 0; // frames since the host's timeline began
};

// One non-interleaved channel. A null data pointer asks the unit to supply memory, which stays
// valid until the host has read the output.
struct AudioBuffer {
    std::uint32_t channelCount = 1;
    std::uint32_t byteSize = 0;
    float* data = nullptr;
};

// The host owns the array; the unit may change byteSize and data of each entry.
struct AudioBufferList {
    std::uint32_t bufferCount = 0;
    AudioBuffer* buffers = nullptr;
};

using RenderActionFlags = std::uint32_t;
inline constexpr RenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 16;

// The start of the buffer, whatever the timestamp says: recognised by this exact value only.
inline constexpr std::int64_t AUEventSampleTimeImmediate = -4294967296LL; // -2^32

enum class RenderEventType : std::uint8_t {
    parameter = 1,
    parameterRamp = 2,
    midi = 8,
    midiSysEx = 9,
    midiEventList = 10,
};

// One record of the host's event list, linked by next. Parameter events carry an address and
// the new value (a ramp: its target and length); other kinds only mark a time.
struct RenderEvent {
    const RenderEvent* next = nullptr;
    std::int64_t eventSampleTime = 0;
    RenderEventType eventType = RenderEventType::parameter;
    std::uint64_t parameterAddress = 0;
    float value = 0;
    std::uint32_t rampDurationSampleFrames = 0;
};

// Fills the given buffers with frames of the unit's input for the timestamp; may repoint their
// data. Returns 0 or a failure status.
using PullInputBlock =
    std::function<AUStatus(RenderActionFlags* flags, const AudioTimeStamp& timestamp,
                           std::uint32_t frames, std::int64_t inputBus, AudioBufferList& input)>;

// The unit's render call. pullInput is null when the host connected no input.
using RenderBlock =
    std::function<AUStatus(RenderActionFlags* flags, const AudioTimeStamp& timestamp,
                           std::uint32_t frames, std::int64_t outputBus, AudioBufferList& output,
                           const RenderEvent* events, const PullInputBlock* pullInput)>;

} // namespace kovix::platform
