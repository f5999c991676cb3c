// The unit's threads at once, for ThreadSanitizer: the host's render thread with events, tree
// writes and reads from two other threads, saved-state saves and restores on a host thread, and
// the main thread's readings, snapshots and gestures; then tree traffic and plain readers while
// the control thread re-allocates the engine.
#include "AudioUnitTestSupport.h"

#include "SessionJson.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kovix::audiounit::test {
namespace {

using namespace std::chrono_literals;

TEST(AudioUnitConcurrency, RenderTreeStateAndMainThreadTogether) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    allocate(unit, 48000, 2);
    const auto tree = unit.parameterTree();
    const auto block = unit.internalRenderBlock();
    std::atomic<bool> stop{false};

    std::thread renderThread([&] {
        const Channels input = programme(2, 512);
        platform::RenderEvent ramp{nullptr,     100, platform::RenderEventType::parameterRamp,
                                   KMInputGain, 3,   200};
        platform::RenderEvent set{&ramp, 50, platform::RenderEventType::parameter, 101, -4, 0};
        double time = 0;
        while (!stop) {
            set.eventSampleTime = static_cast<std::int64_t>(time) + 50;
            ramp.eventSampleTime = static_cast<std::int64_t>(time) + 100;
            EXPECT_EQ(render(block, input, {512, time, &set}).status, 0);
            time += 512;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            float value = 0;
            while (!stop)
                for (const auto& p : tree->allParameters()) {
                    p->setValue(p->minValue() + (value += 0.01f) * (w + 1));
                    (void)p->value();
                }
        });
    std::thread stateThread([&] {
        while (!stop) {
            const auto state = unit.fullState();
            unit.setFullState(state);
        }
    });

    // The main thread: readings, snapshots, gestures and their release.
    const auto end = std::chrono::steady_clock::now() + 400ms;
    models::Session previous;
    int round = 0;
    while (std::chrono::steady_clock::now() < end) {
        models::Session current = unit.readSession(previous);
        current.settings.makeup = static_cast<float>(round++ % 7);
        unit.setSessionSnapshot(current);
        unit.publish(current, previous);
        previous = current;
        (void)unit.metadata();
        (void)unit.parameterRevision();
        (void)unit.processedFrames();
        (void)unit.renderStatus();
        (void)unit.spectrum();
        (void)unit.dynamicEQ();
        (void)unit.analysis();
        (void)unit.outputLUFS();
        unit.setMonitorMono(round % 2 == 0);
        if (round % 50 == 0) unit.resetMeters();
        fixture.scheduler->runDue();
    }
    stop = true;
    renderThread.join();
    for (auto& t : writers) t.join();
    stateThread.join();
    unit.finishGestures();
    EXPECT_GT(unit.processedFrames(), 0u);
}

TEST(AudioUnitConcurrency, TreeTrafficWhileTheEngineIsReplaced) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    const auto tree = unit.parameterTree();
    std::atomic<bool> stop{false};
    std::vector<std::thread> users;
    for (int u = 0; u < 2; ++u)
        users.emplace_back([&] {
            while (!stop) {
                tree->parameter(KMThreshold)->setValue(-30);
                EXPECT_GE(tree->parameter(KMThreshold)->value(), -48);
                (void)unit.inputPeak();
            }
        });
    for (int i = 0; i < 40; ++i) {
        allocate(unit, i % 2 == 0 ? 44100 : 48000, 2);
        unit.deallocateRenderResources();
    }
    stop = true;
    for (auto& t : users) t.join();
    EXPECT_EQ(tree->parameter(KMThreshold)->value(), -30); // carried over every time
}

// A reader that meets the new engine must find it set up: carried values, not a new engine's
// defaults. The release is the last value allocation carries over, so it is the one a reader
// would most likely catch unset.
TEST(AudioUnitConcurrency, ReadersOnlyEverSeeTheCarriedValuesWhileTheEngineIsReplaced) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    const auto tree = unit.parameterTree();
    tree->parameter(KMThreshold)->setValue(-30);
    tree->parameter(KMAddressRelease)->setValue(700);
    std::atomic<bool> stop{false};
    std::atomic<int> wrongReads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                if (tree->parameter(KMAddressRelease)->value() != 700 ||
                    tree->parameter(KMThreshold)->value() != -30)
                    ++wrongReads;
            }
        });
    for (int i = 0; i < 100; ++i) {
        allocate(unit, i % 2 == 0 ? 44100 : 48000, 2);
        unit.deallocateRenderResources();
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrongReads, 0);
}

} // namespace
} // namespace kovix::audiounit::test
