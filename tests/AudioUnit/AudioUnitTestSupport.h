// A small in-process host for the effect unit: makes units, plays buffers through the render
// block with a pull that copies a given input, and builds a twin kernel set up the way the
// unit's allocation sets up its own, as the independent reference for rendered output.
#pragma once

#include "AutomationMap.h"
#include "MasterAudioUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kovix::audiounit::test {

using Channels = std::vector<std::vector<float>>;

inline const platform::ComponentDescription testDescription{0x61756678, 0x4b4d7374, 0x4b4f5649};

// A unit whose gestures are released by a manual scheduler.
struct UnitFixture {
    std::shared_ptr<platform::ManualScheduler> scheduler =
        std::make_shared<platform::ManualScheduler>();
    std::unique_ptr<MasterAudioUnit> unit =
        std::make_unique<MasterAudioUnit>(testDescription, scheduler);
};

// Both buses to the standard format at rate with channels, then allocation.
inline void allocate(MasterAudioUnit& unit, double rate, std::uint32_t channels) {
    unit.inputBusses()[0].setFormat(platform::standardFormat(rate, channels));
    unit.outputBusses()[0].setFormat(platform::standardFormat(rate, channels));
    unit.allocateRenderResources();
}

// Deterministic programme material loud enough to drive compressor and limiter.
inline Channels programme(std::uint32_t channels, std::uint32_t frames, std::uint32_t seed = 1) {
    Channels signal(channels, std::vector<float>(frames));
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c) {
            state = state * 1664525u + 1013904223u;
            const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
            signal[c][i] =
                0.6f * std::sin(0.031f * static_cast<float>(i) * (1.0f + c)) + 0.5f * noise;
        }
    return signal;
}

struct RenderCall {
    std::uint32_t frames = 256;
    double sampleTime = 0;
    const platform::RenderEvent* events = nullptr;
    std::int64_t bus = 0;
    bool connected = true; // a pull-input block is passed
    platform::AUStatus pullStatus = 0;
    bool nullBuffers = false;      // the host asks the unit for memory
    std::uint32_t bufferCount = 0; // 0: as many as the input has channels
    platform::RenderActionFlags flags = 0;
};

struct RenderResult {
    platform::AUStatus status = 0;
    Channels output; // what the host reads after the call
    platform::RenderActionFlags flags = 0;
};

// One call of the render block; the pull copies input into the buffers it is given.
inline RenderResult render(const platform::RenderBlock& block, const Channels& input,
                           const RenderCall& call = {}) {
    const std::uint32_t count =
        call.bufferCount != 0 ? call.bufferCount : static_cast<std::uint32_t>(input.size());
    Channels host(count, std::vector<float>(call.frames, -7.0f));
    std::vector<platform::AudioBuffer> buffers(count);
    for (std::uint32_t c = 0; c < count; ++c)
        buffers[c] = {1, call.frames * 4u, call.nullBuffers ? nullptr : host[c].data()};
    platform::AudioBufferList list{count, buffers.data()};
    const platform::PullInputBlock pull =
        [&](platform::RenderActionFlags*, const platform::AudioTimeStamp&, std::uint32_t frames,
            std::int64_t inputBus, platform::AudioBufferList& into) -> platform::AUStatus {
        EXPECT_EQ(inputBus, 0);
        for (std::uint32_t c = 0; c < into.bufferCount && c < input.size(); ++c)
            std::copy_n(input[c].begin(), frames, into.buffers[c].data);
        return call.pullStatus;
    };
    RenderResult result;
    result.flags = call.flags;
    const platform::AudioTimeStamp timestamp{call.sampleTime};
    result.status = block(&result.flags, timestamp, call.frames, call.bus, list, call.events,
                          call.connected ? &pull : nullptr);
    for (std::uint32_t c = 0; c < count; ++c)
        result.output.emplace_back(
            buffers[c].data == nullptr
                ? std::vector<float>()
                : std::vector<float>(buffers[c].data, buffers[c].data + call.frames));
    return result;
}

using AddressValues = std::vector<std::pair<std::uint32_t, float>>;

// The 159 values of a session in tree order.
inline AddressValues sessionValues(const models::Session& session) {
    const auto values = models::automationValues(session);
    AddressValues list;
    for (const std::uint32_t address : models::AutomationValues::addresses())
        list.emplace_back(address, values.at(address));
    return list;
}

// A kernel configured as allocation configures the unit's: every automation value of the
// session in address order, master options, audition match, snapped smoothing.
struct TwinKernel {
    KMKernel* kernel;

    TwinKernel(double rate, std::int32_t channels,
               const AddressValues& values = sessionValues(models::Session()), bool mono = false,
               bool audition = false, bool analysis = false)
        : kernel(KMCreate(rate)) {
        KMConfigureChannels(kernel, channels);
        for (const auto& [address, value] : values) KMAutomationSet(kernel, address, value);
        KMSetMasterOptions(kernel,
                           static_cast<std::int32_t>(KMAutomationGet(kernel, KMAddressTruePeak)),
                           mono ? 1 : 0, KMAutomationGet(kernel, KMAddressWidth));
        KMSetAuditionMatch(kernel, audition ? 1 : 0);
        KMSnapParameters(kernel);
        if (analysis) KMStartAnalysis(kernel);
    }
    ~TwinKernel() { KMDestroy(kernel); }
    TwinKernel(const TwinKernel&) = delete;
    TwinKernel& operator=(const TwinKernel&) = delete;

    // Frames [from, to) of a two-channel signal, in place.
    void process(Channels& signal, std::uint32_t from, std::uint32_t to) {
        if (to > from)
            KMProcess(kernel, signal[0].data() + from, signal[1].data() + from, to - from);
    }
};

} // namespace kovix::audiounit::test
