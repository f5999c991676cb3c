// A render thread processes while other threads write parameters, read meters and raise
// reset, snap, meter-reset and analysis requests. Under ThreadSanitizer this must be free of
// data races; in every build the output must stay finite and bounded by the limiter.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "KernelTestSupport.h"

namespace kovix::test {
namespace {

TEST(KernelConcurrency, RenderWritersReadersAndRequestsAtOnce) {
    // The unique_ptr outlives every join below, so the raw pointer shared by the four threads
    // stays valid until they have all stopped.
    auto kernel = makeKernel();
    KMKernel* k = kernel.get();
    std::atomic<bool> running{true};
    std::atomic<int> badSamples{0};
    std::atomic<uint64_t> renderedBlocks{0};

    std::thread render([&] {
        Stereo signal(256);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        uint32_t round = 0;
        // Rendering goes on after running turns false until at least 200 blocks are done, so the
        // block count checked at the end holds even when 400 ms gives a slow build fewer blocks.
        while (running.load(std::memory_order_relaxed) || renderedBlocks.load() < 200) {
            for (size_t i = 0; i < 256; ++i) {
                signal.left[i] = sample(random);
                signal.right[i] = sample(random);
            }
            // Ramps come from the render thread, as a host wrapper schedules them.
            KMAutomationRamp(k, KMAddressWidth, float(round % 200), 100);
            // Steps through 16 addresses spaced 10 apart, for example round 21 gives 100 + 10 * 5
            // + KMBandGain.
            KMAutomationRamp(k, 100 + 10 * (round % 16) + KMBandGain, float(round % 13), 64);
            KMProcess(k, signal.left.data(), signal.right.data(), 256);
            // Written as !(x <= bound) so that a NaN sample also counts as bad; 1.0001 leaves a
            // small margin above full scale.
            for (size_t i = 0; i < 256; ++i)
                if (!(std::fabs(signal.left[i]) <= 1.0001f) ||
                    !(std::fabs(signal.right[i]) <= 1.0001f))
                    badSamples.fetch_add(1);
            renderedBlocks.fetch_add(1);
            ++round;
        }
    });

    std::thread writer([&] {
        std::mt19937 random(2);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        while (running.load(std::memory_order_relaxed)) {
            const auto band = uint32_t(unit(random) * 16.0f) % 16;
            // The index falls in 0 to 8 and the value in -30 to 30.
            KMSet(k, uint32_t(unit(random) * 9.0f) % 9, unit(random) * 60.0f - 30.0f);
            KMSetEQBand(k, band, unit(random) > 0.3f, 20.0f + unit(random) * 15000.0f,
                        unit(random) * 36.0f - 18.0f, 0.2f + unit(random) * 5.0f);
            KMSetEQShape(k, band, int32_t(unit(random) * 4.0f), 1 + int32_t(unit(random) * 4.0f));
            KMSetDynamicEQ(k, band, unit(random) > 0.5f, -unit(random) * 60.0f,
                           unit(random) * 18.0f);
            KMSetMasterOptions(k, unit(random) > 0.5f, unit(random) > 0.8f, unit(random) * 200.0f);
            // The product reaches at most 305, and % 303 folds 303 to 305 back onto 0 to 2, so
            // addresses span 0 to 302.
            KMAutomationSet(k, uint32_t(unit(random) * 306.0f) % 303, unit(random) * 100.0f);
            KMSetAuditionMatch(k, unit(random) > 0.5f);
            // The channel count flips between 1 and 2 while the render thread keeps passing both
            // buffers.
            KMConfigureChannels(k, unit(random) > 0.5f ? 2 : 1);
            KMSetRenderStatus(k, int32_t(unit(random) * 10.0f));
        }
    });

    std::thread reader([&] {
        float spectrum[64];
        double sink = 0.0;
        while (running.load(std::memory_order_relaxed)) {
            sink += KMTruePeak(k) + KMCorrelation(k) + KMOutputRMS(k) + KMOutputLUFS(k) +
                    KMReduction(k) + KMOutputPeak(k) + KMInputPeak(k) + KMDynamicReduction(k, 5);
            KMCopySpectrum(k, spectrum);
            const KMAnalysis analysis = KMGetAnalysis(k);
            sink += analysis.rms + spectrum[10] + double(KMProcessedFrames(k)) + KMRenderStatus(k);
            sink += KMAutomationGet(k, 123) + double(KMAutomationRevision(k)) + KMGet(k, 3);
        }
        // A volatile store keeps the summed getter results from being optimised away along with
        // the calls.
        volatile double keep = sink; // keeps the reads
        (void)keep;
    });

    std::thread requester([&] {
        uint32_t round = 0;
        while (running.load(std::memory_order_relaxed)) {
            // The five requests repeat in a fixed order, and the yield after each one lets the
            // other threads run in between.
            switch (round++ % 5) {
                case 0:
                    KMReset(k);
                    break;
                case 1:
                    KMSnapParameters(k);
                    break;
                case 2:
                    KMResetMeters(k);
                    break;
                case 3:
                    KMStartAnalysis(k);
                    break;
                default:
                    KMStopAnalysis(k);
                    break;
            }
            std::this_thread::yield();
        }
    });

    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Only the writer, reader and requester stop at once; the render thread may still be finishing
    // its first 200 blocks.
    running.store(false);
    render.join();
    writer.join();
    reader.join();
    requester.join();
    EXPECT_EQ(badSamples.load(), 0);
    EXPECT_GE(renderedBlocks.load(), 200u);
    // Every block passes 256 frames, so for example 200 blocks must give 51200 processed frames.
    EXPECT_EQ(KMProcessedFrames(k), renderedBlocks.load() * 256);
}

} // namespace
} // namespace kovix::test
