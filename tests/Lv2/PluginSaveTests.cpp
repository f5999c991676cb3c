// The plug-in's state save on a host thread while run() goes on, through its LV2 entry called
// in-process as a host calls it: a save hands the unit the control values run() has not sent
// yet, and a value run() has sent is never replaced by an older one from a save. One test puts
// run() at the exact point inside a save where that could happen; another lets a saving thread
// race run() while the host moves a control (for ThreadSanitizer too).
#include "Lv2OfflineHost.h"
#include "ParameterTable.h"
#include "PluginInstance.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

namespace kovix::plugin {
namespace {

constexpr std::uint32_t kBlock = 64;

// The stereo plug-in as a host holds it: every port connected to the host's own buffers, the
// controls at the parameters' initial values, activated.
class HostedPlugin {
public:
    HostedPlugin() : descriptor_(lv2_descriptor(0)) {
        const LV2_Feature* features[] = {urids_.mapFeature(), nullptr};
        handle_ = descriptor_->instantiate(descriptor_, 48000, "", features);
        if (!handle_) throw std::runtime_error("the plug-in did not instantiate");
        const auto parameters = audiounit::parameterDescriptions();
        for (std::uint32_t i = 0; i < kParameterPortCount; ++i) {
            controls_[i] = parameters[i].initialValue;
            descriptor_->connect_port(handle_, i, &controls_[i]);
        }
        descriptor_->connect_port(handle_, kLatencyPort, &latency_);
        for (std::uint32_t c = 0; c < 2; ++c) {
            descriptor_->connect_port(handle_, audioInputPort(c), audio_[c].data());
            descriptor_->connect_port(handle_, audioOutputPort(2, c), audio_[c].data());
        }
        descriptor_->activate(handle_);
    }
    ~HostedPlugin() { descriptor_->cleanup(handle_); }
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    // A host that writes its control ports atomically, as a save may read them meanwhile.
    void setControl(std::uint32_t port, float value) {
        std::atomic_ref<float>(controls_[port]).store(value, std::memory_order_relaxed);
    }
    void run() { descriptor_->run(handle_, kBlock); }
    LV2_State_Status save() {
        const auto* state = static_cast<const LV2_State_Interface*>(
            descriptor_->extension_data(LV2_STATE__interface));
        const auto ignore = [](LV2_State_Handle, std::uint32_t, const void*, size_t, std::uint32_t,
                               std::uint32_t) { return LV2_STATE_SUCCESS; };
        return state->save(handle_, ignore, nullptr, 0, nullptr);
    }

    audiounit::MasterAudioUnit& unit() const {
        return static_cast<PluginInstance*>(handle_)->plugin->unit();
    }
    // What the unit holds for the control's parameter.
    float unitValue(std::uint32_t port) const {
        return unit().parameterTree()->parameter(address(port))->value();
    }
    static std::uint64_t address(std::uint32_t port) {
        return audiounit::parameterDescriptions()[port].spec.address;
    }

private:
    lv2host::UridMap urids_;
    const LV2_Descriptor* descriptor_;
    LV2_Handle handle_ = nullptr;
    std::array<float, kParameterPortCount> controls_{};
    float latency_ = 0;
    std::array<std::array<float, kBlock>, 2> audio_{};
};

// The port of the output gain, and distinct values inside its range.
std::uint32_t makeupPort() {
    const auto parameters = audiounit::parameterDescriptions();
    for (std::uint32_t i = 0; i < kParameterPortCount; ++i)
        if (parameters[i].spec.identifier == "makeup") return i;
    throw std::runtime_error("no makeup parameter");
}
float makeupValue(int step) {
    const auto& spec = audiounit::parameterDescriptions()[makeupPort()].spec;
    return spec.minValue +
           static_cast<float>(step % 997 + 1) / 1000.0f * (spec.maxValue - spec.minValue);
}

// Writes one value into the unit's engine the way the unit's own tree observer does, through a
// render call of no frames that carries the value as an event.
void writeThroughRender(audiounit::MasterAudioUnit& unit, std::uint64_t address, float value) {
    const platform::RenderBlock render = unit.internalRenderBlock();
    std::array<platform::AudioBuffer, 2> buffers{};
    platform::AudioBufferList list{2, buffers.data()};
    const platform::PullInputBlock pull =
        [](platform::RenderActionFlags*, const platform::AudioTimeStamp&, std::uint32_t,
           std::int64_t, platform::AudioBufferList&) { return platform::noErr; };
    const platform::RenderEvent event{nullptr,
                                      platform::AUEventSampleTimeImmediate,
                                      platform::RenderEventType::parameter,
                                      address,
                                      value,
                                      0};
    platform::RenderActionFlags flags = 0;
    ASSERT_EQ(render(&flags, platform::AudioTimeStamp{}, 0, 0, list, &event, &pull),
              platform::noErr);
}

struct Interleaving {
    const char* name;
    bool runBeforeTheSavesWrite; // run() sends the newer value before the save's write lands
};

void PrintTo(const Interleaving& interleaving, std::ostream* out) {
    *out << interleaving.name;
}

class PluginSaveOrder : public testing::TestWithParam<Interleaving> {};

// The host moves the control again while a save writes the value run() has not sent yet: run()
// sends the newer value, and the save's write lands just before or just after it. After the
// next run the unit holds the newer value either way.
TEST_P(PluginSaveOrder, TheNewerValueRunSentStays) {
    HostedPlugin host;
    const std::uint32_t port = makeupPort();
    const float sent = makeupValue(1), unsent = makeupValue(2), newer = makeupValue(3);
    host.setControl(port, sent);
    host.run();
    ASSERT_EQ(host.unitValue(port), sent);
    host.setControl(port, unsent);

    // The unit's writes now pass through here: the save's write of the unsent value is where
    // run() comes in.
    audiounit::MasterAudioUnit& unit = host.unit();
    const bool runFirst = GetParam().runBeforeTheSavesWrite;
    int savesWrites = 0;
    unit.parameterTree()->setImplementorValueObserver(
        [&](const platform::AudioUnitParameter& parameter, float value) {
            const bool interleave = parameter.address() == HostedPlugin::address(port) &&
                                    value == unsent && savesWrites++ == 0;
            const auto runWithNewerValue = [&] {
                host.setControl(port, newer);
                host.run();
            };
            if (interleave && runFirst) runWithNewerValue();
            writeThroughRender(unit, parameter.address(), value);
            if (interleave && !runFirst) runWithNewerValue();
        });
    ASSERT_EQ(host.save(), LV2_STATE_SUCCESS);
    ASSERT_EQ(savesWrites, 1);

    host.run(); // the port still holds the newer value
    EXPECT_EQ(host.unitValue(port), newer);
}

INSTANTIATE_TEST_SUITE_P(Interleavings, PluginSaveOrder,
                         testing::Values(Interleaving{"RunBeforeTheSavesWrite", true},
                                         Interleaving{"RunAfterTheSavesWrite", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A saving thread races run() while the host moves the control for a few blocks. Once the save
// is over, one more run leaves the unit at the port's value, round after round.
TEST(PluginSaveConcurrency, SavesDuringRunNeverLeaveAnOlderValue) {
    HostedPlugin host;
    const std::uint32_t port = makeupPort();
    int step = 0;
    int stale = 0;
    for (int round = 0; round < 500; ++round) {
        std::atomic<int> started{0};
        const auto startTogether = [&] {
            started.fetch_add(1);
            while (started.load() < 2) std::this_thread::yield();
        };
        std::thread saver([&] {
            startTogether();
            EXPECT_EQ(host.save(), LV2_STATE_SUCCESS);
        });
        startTogether();
        for (int block = 0; block <= round % 4; ++block) {
            host.setControl(port, makeupValue(++step));
            host.run();
        }
        saver.join();
        host.run();
        if (host.unitValue(port) != makeupValue(step)) ++stale;
    }
    EXPECT_EQ(stale, 0);
}

} // namespace
} // namespace kovix::plugin
