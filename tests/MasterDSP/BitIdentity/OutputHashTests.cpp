// Holds the chain bit-identical while it is reorganised for speed: the typical and the worst-case
// chain of the kernel benchmark render noise, a sine sweep and silence at two block sizes, and a
// hash over every output sample and every meter read after each block must match the value
// recorded from the straightforward implementation. (The golden-output tests do the same for
// their two programmes.)
//
// On a failure the test prints the actual value, which is what to record after a deliberate
// change to the arithmetic.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Compressor.h"
#include "LookAheadLimiter.h"
#include "OutputHash.h"
#include "ParametricBand.h"
#include "ReferenceChains.h"
#include "TestSignals.h"

namespace kovix::test {
namespace {

using dsp::Kernel;

constexpr double kHashRate = 48000.0;
constexpr size_t kHashFrames = 60000;

enum class Input { noise, sweep, silence };
enum class Chain { typical, worst };

Stereo hashInput(Input input) {
    Stereo s(kHashFrames);
    switch (input) {
        case Input::noise:
            s.left = noise(0.8, kHashFrames, 91);
            s.right = noise(0.6, kHashFrames, 92);
            break;
        case Input::sweep: {
            // Exponential sweep from 20 Hz to 20 kHz, right channel a quarter turn behind.
            const double rise = std::log(1000.0), seconds = double(kHashFrames) / kHashRate;
            for (size_t i = 0; i < kHashFrames; ++i) {
                const double t = double(i) / kHashRate;
                const double phase = 2.0 * std::numbers::pi * 20.0 * seconds / rise *
                                     (std::exp(t / seconds * rise) - 1.0);
                s.left[i] = static_cast<float>(0.9 * std::sin(phase));
                s.right[i] = static_cast<float>(0.9 * std::sin(phase - std::numbers::pi / 2.0));
            }
            break;
        }
        case Input::silence:
            break;
    }
    return s;
}

uint64_t renderedHash(Chain chain, Input input, uint32_t block) {
    Kernel kernel(kHashRate);
    if (chain == Chain::typical)
        bench::setUpTypicalMaster(kernel);
    else
        bench::setUpWorstCase(kernel);
    Stereo signal = hashInput(input);
    OutputHash hash;
    for (size_t done = 0; done < kHashFrames; done += block) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(block, kHashFrames - done));
        float* left = signal.left.data() + done;
        float* right = signal.right.data() + done;
        kernel.processAutomated(left, right, n);
        hash.addBlock(left, right, n, kernel);
    }
    return hash.value();
}

TEST(OutputHash, TypicalAndWorstChainsRenderBitIdentically) {
    if (!kRecordedHashesApply) GTEST_SKIP() << "hashes recorded for x86-64";
    struct Case {
        Chain chain;
        Input input;
        uint32_t block;
        uint64_t expected;
    };
    const Case cases[] = {
        {Chain::typical, Input::noise, 512, 0xb78ae33a2eea0ce6},
        {Chain::typical, Input::noise, 97, 0xd2984909106d798},
        {Chain::typical, Input::sweep, 512, 0x3dc9d883ec66c1e7},
        {Chain::typical, Input::sweep, 97, 0xd3a610fd09b94656},
        {Chain::typical, Input::silence, 512, 0x74a0155e49cd3675},
        {Chain::typical, Input::silence, 97, 0x8e468662e9160958},
        {Chain::worst, Input::noise, 512, 0xc82d2a7666513e7b},
        {Chain::worst, Input::noise, 97, 0x97e678e620b9be10},
        {Chain::worst, Input::sweep, 512, 0x5ab4dba82cd79d7e},
        {Chain::worst, Input::sweep, 97, 0xd010db9ef91c525d},
        {Chain::worst, Input::silence, 512, 0xb92a22472e3d5e2b},
        {Chain::worst, Input::silence, 97, 0xfd389449e4c7d62c},
    };
    for (const Case& c : cases) {
        const uint64_t actual = renderedHash(c.chain, c.input, c.block);
        EXPECT_EQ(actual, c.expected)
            << "chain " << int(c.chain) << ", input " << int(c.input) << ", block " << c.block
            << ": actual 0x" << std::hex << actual;
    }
}

// The kernel's output is 32-bit: a change in the last bits of its 64-bit stages rarely shows
// there. So the stages that carry the chain's arithmetic are hashed in 64 bits as well: eight
// bands in interleaved pairs (bells, two of them dynamic, a high pass and a notch), then the
// compressor's reduction and the true-peak limiter, on noise followed by a sweep.
TEST(OutputHash, BandsCompressorAndLimiterComputeBitIdenticallyIn64Bits) {
    if (!kRecordedHashesApply) GTEST_SKIP() << "hashes recorded for x86-64";
    constexpr uint32_t block = 512, chunk = 64;
    const Stereo noiseInput = hashInput(Input::noise), sweepInput = hashInput(Input::sweep);
    std::vector<double> left(noiseInput.left.begin(), noiseInput.left.end());
    std::vector<double> right(noiseInput.right.begin(), noiseInput.right.end());
    left.insert(left.end(), sweepInput.left.begin(), sweepInput.left.end());
    right.insert(right.end(), sweepInput.right.begin(), sweepInput.right.end());

    dsp::ParametricBand bands[8];
    const float frequencies[8] = {80, 250, 750, 2000, 6000, 12000, 40, 3000};
    for (int b = 0; b < 8; ++b) {
        bands[b].prepare(kHashRate, frequencies[b], true);
        bands[b].targets.gain.store(b % 2 ? -3.0f : 4.0f);
        bands[b].targets.q.store(1.2f);
    }
    bands[1].targets.dynamic.store(1.0f);
    bands[4].targets.dynamic.store(1.0f);
    bands[4].targets.threshold.store(-40.0f);
    bands[6].targets.kind.store(KMFilterHighPass);
    bands[7].targets.kind.store(KMFilterNotch);
    dsp::Compressor compressor;
    compressor.setTimes(10.0, 100.0, kHashRate);
    dsp::LookAheadLimiter limiter(kHashRate, 240);
    limiter.beginBlock(true, 1.0);

    OutputHash hash;
    const double bandSmoothing = 1.0 - std::exp(-double(block) / (0.012 * kHashRate));
    for (size_t done = 0; done + block <= left.size(); done += block) {
        for (auto& band : bands) band.beginBlock(bandSmoothing);
        for (size_t at = done; at < done + block; at += chunk) {
            double* l = left.data() + at;
            double* r = right.data() + at;
            for (int b = 0; b < 8; b += 2)
                dsp::ParametricBand::processPair(bands[b], bands[b + 1], l, r, chunk, true);
            double reduction[chunk], gain[chunk];
            for (uint32_t i = 0; i < chunk; ++i) {
                reduction[i] = compressor.reductionDb(l[i], r[i], -24.0, 3.0);
                l[i] *= 4.0; // into the limiter
                r[i] *= 4.0;
            }
            const std::vector<double> ceiling(chunk, -1.0);
            limiter.process(l, r, gain, ceiling.data(), at, chunk);
            hash.add(l, chunk);
            hash.add(r, chunk);
            hash.add(reduction, chunk);
            hash.add(gain, chunk);
        }
        for (auto& band : bands) {
            band.publishReduction();
            hash.add(band.reductionReading());
        }
    }
    EXPECT_EQ(hash.value(), 0x4d2d79c4e5964c6bu) << "actual 0x" << std::hex << hash.value();
}

} // namespace
} // namespace kovix::test
