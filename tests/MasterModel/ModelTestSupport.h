// Models on virtual time: an application model, and a plug-in model over the real effect unit
// with a fake host that records every gesture the unit sends and automates parameters as a
// host does, through the parameter tree.
#pragma once

#include "ManualMainLoop.h"
#include "MasterModel.h"
#include "SessionJson.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace kovix::workflow::test {

using namespace std::chrono_literals;
using platform::ParameterEventType;

struct AppFixture {
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    std::unique_ptr<MasterModel> model = std::make_unique<MasterModel>(loop);

    void advance(std::chrono::nanoseconds by) { loop->advance(by); }
};

struct Gesture {
    std::uint64_t address;
    float value;
    ParameterEventType type;
    bool operator==(const Gesture&) const = default;
};

inline const platform::ComponentDescription unitDescription{0x61756678, 0x4b4d7374, 0x4b4f5649};

struct PluginFixture {
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    std::shared_ptr<audiounit::MasterAudioUnit> unit =
        std::make_shared<audiounit::MasterAudioUnit>(unitDescription, loop);
    std::vector<Gesture> gestures;
    std::unique_ptr<MasterModel> model;

    // The model is made by makeModel(), so a test can prepare the unit first.
    PluginFixture() {
        unit->parameterTree()->addParameterObserver([this](const platform::ParameterEvent& e) {
            gestures.push_back({e.address, e.value, e.eventType});
        });
    }
    MasterModel& makeModel() {
        model = std::make_unique<MasterModel>(loop, unit);
        return *model;
    }
    void advance(std::chrono::nanoseconds by) { loop->advance(by); }

    // Host automation: a plain write through the tree, as a host's automation lane makes it.
    void automate(std::uint32_t address, float value) {
        unit->parameterTree()->parameter(address)->setValue(value);
    }
    float engineValue(std::uint32_t address) const {
        return unit->parameterTree()->parameter(address)->value();
    }
    // The host restores a saved state holding this document.
    void restore(const std::string& json) {
        unit->setFullState(platform::StateDictionary{
            {"KMSession", platform::StateBytes(json.begin(), json.end())}});
    }
    void allocate(double rate, std::uint32_t channels) {
        unit->inputBusses()[0].setFormat(platform::standardFormat(rate, channels));
        unit->outputBusses()[0].setFormat(platform::standardFormat(rate, channels));
        unit->allocateRenderResources();
    }
    // Plays frames of signal(frame) through the render block on every channel of the bus, in
    // blocks of 512; the pull hands the unit its input as a host does.
    template <class Signal>
    void play(std::uint32_t frames, Signal signal) {
        const platform::RenderBlock block = unit->internalRenderBlock();
        const std::uint32_t channels = unit->outputBusses()[0].format().channelCount;
        std::vector<std::vector<float>> host(channels, std::vector<float>(512));
        std::vector<platform::AudioBuffer> buffers(channels);
        std::uint64_t start = 0;
        const platform::PullInputBlock pull =
            [&](platform::RenderActionFlags*, const platform::AudioTimeStamp&, std::uint32_t count,
                std::int64_t, platform::AudioBufferList& input) {
                for (std::uint32_t c = 0; c < input.bufferCount; ++c)
                    for (std::uint32_t i = 0; i < count; ++i)
                        input.buffers[c].data[i] = signal(start + i);
                return platform::AUStatus(0);
            };
        while (start < frames) {
            const auto count =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(512, frames - start));
            for (std::uint32_t c = 0; c < channels; ++c)
                buffers[c] = {1, count * 4u, host[c].data()};
            platform::AudioBufferList list{channels, buffers.data()};
            platform::RenderActionFlags flags = 0;
            const platform::AudioTimeStamp time{static_cast<double>(start)};
            ASSERT_EQ(block(&flags, time, count, 0, list, nullptr, &pull), 0);
            start += count;
        }
    }
};

// A usable song profile.
inline models::Profile songProfile(double rms, double crest, double low, double high) {
    models::Profile profile;
    profile.name = "Song.wav";
    profile.rms = rms;
    profile.peak = rms + crest;
    profile.crest = crest;
    profile.low = low;
    profile.high = high;
    profile.seconds = 180;
    profile.channelCount = 2;
    return profile;
}

} // namespace kovix::workflow::test
