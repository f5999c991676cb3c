#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <xmmintrin.h>

#include "Kernel.h"
#include "KernelTestSupport.h"
#include "Measure/Ebur128Reference.h"

namespace kovix::test {
namespace {

// With bypass snapped to 1, audition match off and mono 0 the kernel is a pure delay line.
TEST(KernelChain, BypassIsTheInputDelayedByTheLatencyBitForBit) {
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 384000.0}) {
        auto kernel = makeKernel(rate);
        ASSERT_TRUE(kernel);
        KMSet(kernel.get(), KMBypass, 1.0f);
        // Processing settings that would change the sound if anything leaked through.
        KMSet(kernel.get(), KMInputGain, 12.0f);
        KMSet(kernel.get(), KMMakeup, 6.0f);
        KMSetMasterOptions(kernel.get(), 1, 0, 180.0f);
        KMSnapParameters(kernel.get());
        const uint32_t latency = KMLatency(kernel.get());
        EXPECT_EQ(latency, static_cast<uint32_t>(rate * 0.005));

        Stereo input(20000);
        input.left = noise(0.99, 20000, 1);
        input.right = noise(0.7, 20000, 2);
        Stereo output = input;
        processInBlocks(kernel.get(), output, 333);
        for (size_t i = 0; i < input.frames(); ++i) {
            const float expectedLeft = i < latency ? 0.0f : input.left[i - latency];
            const float expectedRight = i < latency ? 0.0f : input.right[i - latency];
            ASSERT_EQ(std::memcmp(&output.left[i], &expectedLeft, sizeof(float)), 0)
                << rate << " " << i;
            ASSERT_EQ(std::memcmp(&output.right[i], &expectedRight, sizeof(float)), 0)
                << rate << " " << i;
        }
    }
}

// With settled parameters the result does not depend on how the caller cuts the stream into
// blocks: chunking, the 64-sample bell redesign and the meters all follow the sample counter.
// Dynamic bells are also redesigned at every block start, so with them only blocks on
// multiples of 64 frames give the same result.
TEST(KernelChain, OutputIsIndependentOfTheBlockSize) {
    Stereo input(30000);
    input.left = noise(0.9, 30000, 31);
    input.right = noise(0.6, 30000, 32);
    struct Case {
        bool dynamic;
        std::vector<uint32_t> blockSizes;
    };
    const Case cases[] = {{false, {4096, 1, 37, 64, 333, 512}}, {true, {4096, 64, 128, 512}}};
    for (const Case& c : cases) {
        std::vector<float> reference;
        float referenceLufs = 0.0f, referenceTruePeak = 0.0f;
        for (uint32_t blockFrames : c.blockSizes) {
            auto kernel = makeKernel();
            KMSet(kernel.get(), KMLowShelf, 3.0f);
            KMSet(kernel.get(), KMHighShelf, -2.5f);
            KMSet(kernel.get(), KMThreshold, -24.0f);
            KMSet(kernel.get(), KMRatio, 3.0f);
            KMSet(kernel.get(), KMInputGain, 6.0f);
            KMSnapParameters(kernel.get());
            // Band frequency, gain and q stay at their defaults (no per-block glide).
            KMSetEQShape(kernel.get(), 5, KMFilterLowPass, 3);
            KMSetEQShape(kernel.get(), 1, KMFilterNotch, 1);
            if (c.dynamic)
                for (uint32_t b : {0u, 2u, 3u, 4u})
                    KMSetDynamicEQ(kernel.get(), b, 1, -30.0f, 6.0f);
            Stereo signal = input;
            processInBlocks(kernel.get(), signal, blockFrames);
            if (reference.empty()) {
                reference = signal.left;
                referenceLufs = KMOutputLUFS(kernel.get());
                referenceTruePeak = KMTruePeak(kernel.get());
                continue;
            }
            for (size_t i = 0; i < reference.size(); ++i)
                ASSERT_EQ(signal.left[i], reference[i])
                    << c.dynamic << " " << blockFrames << " " << i;
            EXPECT_EQ(KMOutputLUFS(kernel.get()), referenceLufs) << blockFrames;
            EXPECT_EQ(KMTruePeak(kernel.get()), referenceTruePeak) << blockFrames;
        }
    }
}

// NaN and infinities are processed exactly like 0, everywhere: output, meters, dry path.
TEST(KernelChain, NonFiniteInputIsProcessedAsZero) {
    Stereo clean(9000);
    clean.left = noise(0.8, 9000, 3);
    clean.right = noise(0.8, 9000, 4);
    Stereo dirty = clean;
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
    for (size_t i = 100; i < 9000; i += 97) {
        clean.left[i] = 0.0f;
        dirty.left[i] = specials[i % 3];
        clean.right[i + 1] = 0.0f;
        dirty.right[i + 1] = specials[(i + 1) % 3];
    }
    auto a = makeKernel(), b = makeKernel();
    for (auto* kernel : {a.get(), b.get()}) {
        KMSet(kernel, KMBypass, 0.3f); // both paths in the output
        KMSnapParameters(kernel);
        KMStartAnalysis(kernel);
    }
    processInBlocks(a.get(), clean, 512);
    processInBlocks(b.get(), dirty, 512);
    for (size_t i = 0; i < clean.frames(); ++i) {
        ASSERT_EQ(clean.left[i], dirty.left[i]) << i;
        ASSERT_EQ(clean.right[i], dirty.right[i]) << i;
    }
    EXPECT_EQ(KMOutputRMS(a.get()), KMOutputRMS(b.get()));
    EXPECT_EQ(KMTruePeak(a.get()), KMTruePeak(b.get()));
    EXPECT_EQ(KMInputPeak(a.get()), KMInputPeak(b.get()));
    EXPECT_EQ(KMGetAnalysis(a.get()).rms, KMGetAnalysis(b.get()).rms);
}

// A huge but finite input (1e38) must not turn into infinities or NaN anywhere, whatever the
// path: it overflows 32 bits after makeup, in the mono sum and in the dry path.
TEST(KernelChain, HugeFiniteInputGivesFiniteOutputAndMeters) {
    struct Case {
        float makeup, bypass;
        int mono;
    };
    const Case cases[] = {{24.0f, 0.0f, 0}, {0.0f, 0.0f, 1}, {0.0f, 1.0f, 1}, {24.0f, 0.5f, 0}};
    for (const Case& c : cases) {
        auto kernel = makeKernel();
        KMSet(kernel.get(), KMMakeup, c.makeup);
        KMSet(kernel.get(), KMRatio, 1.0f);
        KMSet(kernel.get(), KMBypass, c.bypass);
        KMSetMasterOptions(kernel.get(), 1, c.mono, 100.0f);
        KMSnapParameters(kernel.get());
        Stereo signal(4800);
        signal.left = noise(0.5, 4800, 9);
        signal.right = noise(0.5, 4800, 10);
        for (size_t i = 1000; i < 1100; ++i)
            signal.left[i] = signal.right[i] = (i % 2 ? 1e38f : -1e38f);
        processInBlocks(kernel.get(), signal, 256);
        for (size_t i = 0; i < signal.frames(); ++i) {
            ASSERT_TRUE(std::isfinite(signal.left[i])) << i;
            ASSERT_TRUE(std::isfinite(signal.right[i])) << i;
        }
        for (float meter :
             {KMOutputRMS(kernel.get()), KMTruePeak(kernel.get()), KMOutputLUFS(kernel.get()),
              KMCorrelation(kernel.get()), KMReduction(kernel.get()), KMOutputPeak(kernel.get())})
            EXPECT_TRUE(std::isfinite(meter)) << c.makeup << " " << c.bypass << " " << c.mono;
        // The limited path never leaves the ceiling, even for 1e38.
        if (c.bypass == 0.0f && c.mono == 0) {
            EXPECT_LE(peakOf(signal.left), 0.9f);
        }
    }
}

// One channel: width 0 (both outputs carry the mid), loudness from the left only, the live
// analysis sees the left twice.
TEST(KernelChain, OneChannelKernelSumsToMid) {
    auto kernel = makeKernel();
    KMConfigureChannels(kernel.get(), 1);
    KMSet(kernel.get(), KMRatio, 1.0f);
    KMSnapParameters(kernel.get());
    KMStartAnalysis(kernel.get());
    Stereo signal(48000);
    signal.left = sine(997, 0.2, 48000, 48000);
    signal.right = noise(0.2, 48000, 8);
    const Stereo input = signal;
    processInBlocks(kernel.get(), signal, 512);
    const uint32_t latency = KMLatency(kernel.get());
    for (size_t i = 20000; i < 48000; ++i) {
        // Width glides to 0 over 15 ms: by now the side is far below -120 dB.
        ASSERT_NEAR(signal.left[i], signal.right[i], 1e-6);
        const double mid = (input.left[i - latency] + input.right[i - latency]) / 2.0;
        // Six gain-0 bells at their defaults are not bit-exact identities.
        ASSERT_NEAR(signal.left[i], mid, 1e-5) << i;
    }
    const KMAnalysis analysis = KMGetAnalysis(kernel.get());
    EXPECT_EQ(analysis.channelCount, 1u);
    EXPECT_NEAR(analysis.rms, dbOf(0.2 / std::sqrt(2.0)), 0.01); // the left tone only
    // One channel is measured once: the mid read as a mono file, not 3 dB louder as two.
    EXPECT_NEAR(KMOutputLUFS(kernel.get()), ebur128Measure(signal.left, nullptr, 48000).lufs, 0.1);
}

// Stem role: delayed like a master but not limited once the blend has faded out.
TEST(KernelChain, StemRoleDelaysWithoutLimiting) {
    auto master = makeKernel(), stem = makeKernel();
    KMAutomationSet(stem.get(), KMAddressRole, 1.0f);
    for (auto* kernel : {master.get(), stem.get()}) {
        KMSet(kernel, KMInputGain, 12.0f);
        KMSet(kernel, KMRatio, 1.0f);
        KMSnapParameters(kernel);
    }
    EXPECT_EQ(KMLatency(master.get()), KMLatency(stem.get()));
    Stereo a(24000), b(24000);
    a.left = a.right = b.left = b.right = sine(440, 0.9, 48000, 24000);
    processInBlocks(master.get(), a, 512);
    processInBlocks(stem.get(), b, 512);
    EXPECT_LT(peakOf(a.left, 12000), 0.87);
    const double gain = std::pow(10.0, 12.0 / 20.0);
    EXPECT_NEAR(peakOf(b.left, 12000), 0.9 * gain, 0.01); // unlimited, well above full scale
    EXPECT_NEAR(KMReduction(stem.get()), 0.0f, 1e-6);
    EXPECT_GT(KMReduction(master.get()), 10.0f);
}

// Audition match: a processed signal 6 dB louder than the input comes out at the input's power.
TEST(KernelChain, AuditionMatchTurnsTheLouderPathDown) {
    auto kernel = makeKernel();
    KMSet(kernel.get(), KMRatio, 1.0f);
    KMSet(kernel.get(), KMMakeup, 6.0f);
    KMSet(kernel.get(), KMCeiling, 0.0f);
    KMSnapParameters(kernel.get());
    KMSetAuditionMatch(kernel.get(), 1);
    Stereo signal(96000);
    signal.left = signal.right = sine(1000, 0.25, 48000, 96000);
    processInBlocks(kernel.get(), signal, 512);
    EXPECT_NEAR(dbOf(peakOf(signal.left, 90000)), dbOf(0.25), 0.05);
}

TEST(KernelChain, ZeroFrameProcessConsumesRequestsAndPublishes) {
    auto kernel = makeKernel();
    Stereo signal(4800);
    signal.left = signal.right = sine(1000, 0.5, 48000, 4800);
    processInBlocks(kernel.get(), signal, 512);
    EXPECT_GT(KMOutputPeak(kernel.get()), -20.0f);
    KMResetMeters(kernel.get());
    EXPECT_EQ(KMTruePeak(kernel.get()), -180.0f);
    EXPECT_EQ(KMOutputRMS(kernel.get()), -180.0f);
    EXPECT_EQ(KMOutputLUFS(kernel.get()), -180.0f);
    EXPECT_EQ(KMOutputPeak(kernel.get()), -180.0f);
    EXPECT_EQ(KMReduction(kernel.get()), 0.0f);
    EXPECT_EQ(KMCorrelation(kernel.get()), 1.0f);
    EXPECT_GT(KMInputPeak(kernel.get()), -10.0f); // not a meter the reset touches
    // KMProcess with 0 frames touches nothing: the request stays pending.
    KMProcess(kernel.get(), signal.left.data(), signal.right.data(), 0);
    EXPECT_EQ(KMProcessedFrames(kernel.get()), 4800u);
    // The chain's own 0-frame block consumes it and publishes empty-block meters.
    dsp::Kernel* chain = reinterpret_cast<dsp::Kernel*>(kernel.get());
    chain->process(signal.left.data(), signal.right.data(), 0);
    EXPECT_EQ(KMInputPeak(kernel.get()), -180.0f);
    EXPECT_EQ(KMOutputPeak(kernel.get()), -180.0f);
    EXPECT_EQ(KMReduction(kernel.get()), 0.0f);
    EXPECT_EQ(KMCorrelation(kernel.get()), 0.0f); // sums restarted from 0
}

// KMReset is a request: until the next block the meters it clears read cleared; afterwards the
// chain starts from silence with its parameters and smoothing intact.
TEST(KernelChain, ResetRequestClearsSignalStateAtTheNextBlock) {
    auto kernel = makeKernel();
    KMSet(kernel.get(), KMInputGain, 6.0f);
    KMSetEQBand(kernel.get(), 0, 1, 1000.0f, 0.0f, 1.0f);
    KMSetDynamicEQ(kernel.get(), 0, 1, -60.0f, 6.0f);
    KMSnapParameters(kernel.get());
    Stereo signal(9600);
    signal.left = noise(0.5, 9600, 1);
    signal.right = noise(0.5, 9600, 2);
    const Stereo input = signal;
    processInBlocks(kernel.get(), signal, 512);
    const float inputPeak = KMInputPeak(kernel.get());
    EXPECT_GT(KMDynamicReduction(kernel.get(), 0), 1.0f);
    KMReset(kernel.get());
    EXPECT_EQ(KMDynamicReduction(kernel.get(), 0), 0.0f);
    EXPECT_EQ(KMTruePeak(kernel.get()), -180.0f);
    EXPECT_EQ(KMOutputRMS(kernel.get()), -180.0f);
    EXPECT_EQ(KMOutputLUFS(kernel.get()), -180.0f);
    float spectrum[64];
    KMCopySpectrum(kernel.get(), spectrum);
    for (float level : spectrum) EXPECT_EQ(level, -100.0f);
    EXPECT_EQ(KMInputPeak(kernel.get()), inputPeak);
    EXPECT_EQ(KMGet(kernel.get(), KMInputGain), 6.0f);

    // After the reset the kernel behaves exactly like a fresh one with the same settings.
    auto fresh = makeKernel();
    KMSet(fresh.get(), KMInputGain, 6.0f);
    KMSetEQBand(fresh.get(), 0, 1, 1000.0f, 0.0f, 1.0f);
    KMSetDynamicEQ(fresh.get(), 0, 1, -60.0f, 6.0f);
    KMSnapParameters(fresh.get());
    Stereo warm(2048), settled(2048);
    Stereo primer(9600);
    processInBlocks(fresh.get(), primer, 512); // same smoothing history, silent signal
    KMReset(fresh.get());
    std::copy_n(input.left.begin(), 2048, warm.left.begin());
    std::copy_n(input.right.begin(), 2048, warm.right.begin());
    settled = warm;
    processInBlocks(kernel.get(), warm, 512);
    processInBlocks(fresh.get(), settled, 512);
    for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(warm.left[i], settled.left[i]) << i;
}

TEST(KernelChain, FullScaleBinSineReadsZeroDbInItsSpectrumBand) {
    auto kernel = makeKernel();
    KMSet(kernel.get(), KMBypass, 1.0f);
    KMSnapParameters(kernel.get());
    const double frequency = 48000.0 / 2048.0 * 40; // bin 40: 937.5 Hz
    Stereo signal(8192);
    signal.left = signal.right = sine(frequency, 1.0, 48000, 8192);
    processInBlocks(kernel.get(), signal, 512);
    float spectrum[64];
    KMCopySpectrum(kernel.get(), spectrum);
    const int band = int(std::floor(64.0 * std::log(frequency / 20.0) / std::log(1000.0)));
    EXPECT_NEAR(spectrum[band], 0.0f, 0.1f);
}

TEST(KernelChain, ProcessingRestoresTheCallersFloatingPointMode) {
    auto kernel = makeKernel();
    Stereo signal(1024);
    const unsigned before = _mm_getcsr();
    KMProcess(kernel.get(), signal.left.data(), signal.right.data(), 1024);
    EXPECT_EQ(_mm_getcsr(), before);
    _mm_setcsr(before | 0x8040u);
    KMProcess(kernel.get(), signal.left.data(), signal.right.data(), 1024);
    EXPECT_EQ(_mm_getcsr(), before | 0x8040u);
    _mm_setcsr(before);
}

TEST(KernelChain, CreationRefusesRatesOutsideTheRange) {
    for (double rate : {7999.0, 384001.0, std::nan(""), double(INFINITY), -48000.0})
        EXPECT_EQ(KMCreate(rate), nullptr) << rate;
    for (double rate : {8000.0, 384000.0}) {
        KMKernel* kernel = KMCreate(rate);
        EXPECT_NE(kernel, nullptr);
        KMDestroy(kernel);
    }
    KMDestroy(nullptr);
}

} // namespace
} // namespace kovix::test
