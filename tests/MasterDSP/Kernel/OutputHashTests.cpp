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

#include "OutputHash.h"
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

} // namespace
} // namespace kovix::test
