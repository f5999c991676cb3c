// The real-time paths allocate nothing: the render block (with events, a mono bus, memory asked
// of the unit) and the parameter tree's reads and writes. Allocation that runs out of memory at
// any point fails with the allocation error and leaves a unit that allocates and renders.
#include "AllocationCounter.h"
#include "AudioUnitTestSupport.h"

#include "MasterError.h"

namespace kovix::audiounit::test {
namespace {

using kovix::test::countAllocations;

struct PreparedCall {
    Channels host;
    std::vector<platform::AudioBuffer> buffers;
    platform::AudioBufferList list;
    platform::PullInputBlock pull;
    std::vector<platform::RenderEvent> events;

    PreparedCall(std::uint32_t channels, bool nullBuffers)
        : host(channels, std::vector<float>(512, 0.25f)), buffers(channels) {
        for (std::uint32_t c = 0; c < channels; ++c)
            buffers[c] = {1, 2048, nullBuffers ? nullptr : host[c].data()};
        list = {channels, buffers.data()};
        pull = [](platform::RenderActionFlags*, const platform::AudioTimeStamp&, std::uint32_t,
                  std::int64_t, platform::AudioBufferList&) { return platform::noErr; };
        events = {{nullptr, 100, platform::RenderEventType::parameterRamp, KMInputGain, 6, 300},
                  {nullptr, 200, platform::RenderEventType::parameter, 101, 3, 0},
                  {nullptr, 300, platform::RenderEventType::midi, 0, 0, 0}};
        events[0].next = &events[1];
        events[1].next = &events[2];
    }
};

TEST(RealTime, RenderBlockAndTreeAllocateNothing) {
    for (std::uint32_t channels : {1u, 2u})
        for (bool nullBuffers : {false, true}) {
            UnitFixture fixture;
            allocate(*fixture.unit, 48000, channels);
            const auto block = fixture.unit->internalRenderBlock();
            const auto tree = fixture.unit->parameterTree();
            PreparedCall call(channels, nullBuffers);
            platform::RenderActionFlags flags = 0;
            platform::AUStatus status = -1;
            const auto counted = countAllocations([&] {
                status = block(&flags, {0}, 512, 0, call.list, call.events.data(), &call.pull);
                tree->parameter(KMMakeup)->setValue(2);
                (void)tree->parameter(KMMakeup)->value();
            });
            EXPECT_EQ(status, 0);
            EXPECT_EQ(counted.allocations, 0) << channels << " channels, null " << nullBuffers;
        }
}

TEST(RealTime, AllocationOutOfMemoryFailsCleanly) {
    for (int failing = 1;; ++failing) {
        UnitFixture fixture;
        MasterAudioUnit& unit = *fixture.unit;
        unit.parameterTree()->parameter(KMThreshold)->setValue(-30);
        unit.inputBusses()[0].setFormat(platform::standardFormat(48000, 2));
        unit.outputBusses()[0].setFormat(platform::standardFormat(48000, 2));
        bool failed = false;
        const auto counted = countAllocations(
            [&] {
                try {
                    unit.allocateRenderResources();
                } catch (const models::MasterError& error) {
                    EXPECT_EQ(error.kind(), models::MasterError::Kind::allocation);
                    failed = true;
                }
            },
            failing);
        // Whatever failed, the tree still holds its values and a new allocation renders.
        EXPECT_EQ(unit.parameterTree()->parameter(KMThreshold)->value(), -30) << failing;
        unit.allocateRenderResources();
        EXPECT_EQ(render(unit.internalRenderBlock(), programme(2, 256)).status, 0) << failing;
        if (!failed) {
            EXPECT_GT(failing, counted.newCalls);
            EXPECT_GT(failing, 5); // the snapshot, engine, scratch and record all failed once
            break;
        }
    }
}

} // namespace
} // namespace kovix::audiounit::test
