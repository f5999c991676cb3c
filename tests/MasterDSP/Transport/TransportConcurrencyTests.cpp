// Transport, channel and kernel calls from other threads while the audio thread renders. Run
// under ThreadSanitizer in CI.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "KMEngine.h"
#include "TransportTestSupport.h"

using namespace kovix::test;

namespace {

// Renders blocks on its own thread until stopped, counting the blocks.
class RenderThread {
public:
    // Accepts any callable taking left, right and a frame count. The thread starts inside the
    // member initializer and runs until the destructor.
    template <typename Render>
    explicit RenderThread(Render render, uint32_t blockFrames = 256)
        : thread_([this, render, blockFrames] {
              // One buffer per thread, made before the loop and reused for every block.
              Stereo out(blockFrames);
              while (!quit_.load(std::memory_order_acquire)) {
                  render(out.left.data(), out.right.data(), blockFrames);
                  // The count goes up after the render returns, so blocks_ counts finished blocks
                  // only.
                  blocks_.fetch_add(1, std::memory_order_acq_rel);
              }
          }) {}
    ~RenderThread() {
        // The release store pairs with the loop's acquire load. join makes leaving a
        // RenderThread's scope end every render before the caller goes on.
        quit_.store(true, std::memory_order_release);
        thread_.join();
    }

    // Waits until count more blocks have been rendered from now.
    void waitBlocks(uint64_t count) const {
        // A block already in flight counts toward the target, so waitBlocks(2) guarantees at least
        // one whole render that started after the call.
        const uint64_t target = blocks_.load(std::memory_order_acquire) + count;
        while (blocks_.load(std::memory_order_acquire) < target) std::this_thread::yield();
    }

private:
    // Declared before thread_, so both atomics are built before the thread body can touch them.
    std::atomic<bool> quit_{false};
    std::atomic<uint64_t> blocks_{0};
    std::thread thread_;
};

} // namespace

// A stop can land between the render's look at the transport and its position store; the
// stop's 0 must still stand once the render is done. Tiny blocks make the render spend much of
// its time around that store.
TEST(TransportConcurrency, StopAlwaysLeavesPositionZero) {
    // 4,800,000 frames is far more than any round renders, so neither transport ends on its own.
    // Nothing is loaded, since only the position is checked.
    KMPlayer* player = KMPlayerCreate(4'800'000, testRate);
    const uint64_t lengths[] = {4'800'000, 24000};
    KMMixer* mixer = KMMixerCreate(lengths, 2, testRate);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(mixer, nullptr);
    {
        RenderThread playerThread(
            [player](float* l, float* r, uint32_t n) { KMPlayerRender(player, l, r, n); }, 1);
        RenderThread mixerThread(
            [mixer](float* l, float* r, uint32_t n) { KMMixerRender(mixer, l, r, n); }, 8);
        std::mt19937 random(7);
        for (int round = 0; round < 250; ++round) {
            KMPlayerPlay(player);
            KMMixerPlay(mixer);
            playerThread.waitBlocks(1 + random() % 64);
            // 61 × 8 = 488 frames passes the mixer's 480-frame latency, so its compensated
            // position is above 0 when the stop lands, and a zero afterwards is not met trivially.
            mixerThread.waitBlocks(61 + random() % 8); // past the mixer's latency
            KMPlayerStop(player);
            KMMixerStop(mixer);
            // By the waitBlocks rule, each thread has now finished a render that began after its
            // stop, so any store racing the stop is over before the check.
            playerThread.waitBlocks(2);
            mixerThread.waitBlocks(2);
            ASSERT_EQ(KMPlayerPosition(player), 0u) << "round " << round;
            ASSERT_EQ(KMMixerPosition(mixer), 0u) << "round " << round;
        }
    }
    // Destroyed only after the scope above has joined both render threads.
    KMPlayerDestroy(player);
    KMMixerDestroy(mixer);
}

TEST(TransportConcurrency, ControlCallsWhileMixerRenders) {
    const uint64_t lengths[] = {9600, 4800, 7200, 2400};
    // Four stems of different lengths, the longest 9600 frames. Each stem loads the start of the
    // same noise.
    KMMixer* mixer = KMMixerCreate(lengths, 4, testRate);
    ASSERT_NE(mixer, nullptr);
    const std::vector<float> signal = noise(0.8, 9600, 3);
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_EQ(KMMixerLoad(mixer, i, signal.data(), signal.data(), 0, uint32_t(lengths[i])), 1);
    {
        RenderThread renderer(
            [mixer](float* l, float* r, uint32_t n) { KMMixerRender(mixer, l, r, n); });
        std::atomic<bool> quit{false};

        std::thread transport([&] {
            std::mt19937 random(11);
            while (!quit.load()) {
                // Mostly playing, so the kernels run while the other threads call in.
                switch (random() % 6) {
                    case 0:
                        KMMixerPause(mixer);
                        break;
                    case 1:
                        KMMixerStop(mixer);
                        break;
                    default:
                        KMMixerPlay(mixer);
                        break;
                }
                // Whatever order the calls land in, the position may never pass the longest stem
                // and the state may never read above KMEnded.
                EXPECT_LE(KMMixerPosition(mixer), 9600u);
                EXPECT_LE(KMMixerState(mixer), KMEnded);
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
            }
        });
        std::thread channels([&] {
            std::mt19937 random(13);
            while (!quit.load()) {
                const int32_t stem = int32_t(random() % 4);
                // The level runs from -18 to +5 dB and the pan from -1 to 0.99. Mute is set half
                // the time, solo a quarter of the time and immediate half the time.
                KMMixerChannel(mixer, stem, float(random() % 24) - 18.0f,
                               float(random() % 200) / 100.0f - 1.0f, int32_t(random() % 2),
                               int32_t(random() % 4 == 0), int32_t(random() % 2));
                std::this_thread::yield();
            }
        });
        std::thread kernels([&] {
            std::mt19937 random(17);
            while (!quit.load()) {
                // random() % 5 - 1 spans -1 to 3, which covers the master and all four stems.
                KMKernel* kernel = KMMixerKernel(mixer, int32_t(random() % 5) - 1);
                KMSet(kernel, KMInputGain, float(random() % 12) - 6.0f);
                // The band index runs from 0 to 15.
                KMSetEQBand(kernel, random() % 16, 1, 1000.0f, 3.0f, 1.0f);
                KMAutomationSet(kernel, KMAddressWidth, 120.0f);
                if (random() % 8 == 0) KMResetMeters(kernel);
                (void)KMOutputPeak(kernel);
                (void)KMReduction(kernel);
                (void)KMProcessedFrames(kernel);
                std::this_thread::yield();
            }
        });

        // 300 blocks of 256 frames, 76,800 frames in all, let the three control threads interleave
        // with many renders.
        renderer.waitBlocks(300);
        // The control threads are joined before the renderer's destructor runs at the end of the
        // scope.
        quit.store(true);
        transport.join();
        channels.join();
        kernels.join();
    }
    KMMixerDestroy(mixer);
}

TEST(TransportConcurrency, ControlCallsWhilePlayerRenders) {
    KMPlayer* player = KMPlayerCreate(4800, testRate);
    ASSERT_NE(player, nullptr);
    const std::vector<float> signal = noise(0.8, 4800, 4);
    ASSERT_EQ(KMPlayerLoad(player, signal.data(), signal.data(), 0, 4800), 1);
    {
        RenderThread renderer(
            [player](float* l, float* r, uint32_t n) { KMPlayerRender(player, l, r, n); });
        std::atomic<bool> quit{false};
        std::thread control([&] {
            std::mt19937 random(19);
            // Fetched once: the player's kernel is the player itself, so it stays valid while the
            // player lives.
            KMKernel* kernel = KMPlayerKernel(player);
            while (!quit.load()) {
                switch (random() % 6) {
                    case 0:
                        KMPlayerPause(player);
                        break;
                    case 1:
                        KMPlayerStop(player);
                        break;
                    default:
                        KMPlayerPlay(player);
                        break;
                }
                // Sets a ceiling from 0 to -5 dB while the render thread runs.
                KMSet(kernel, KMCeiling, -float(random() % 6));
                EXPECT_LE(KMPlayerPosition(player), 4800u);
                (void)KMTruePeak(kernel);
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
            }
        });
        // 2000 blocks of 256 frames, 512,000 frames in all, rendered while the control thread
        // keeps calling in.
        renderer.waitBlocks(2000);
        quit.store(true);
        control.join();
    }
    KMPlayerDestroy(player);
}
