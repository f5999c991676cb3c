// The meters run on the audio thread: processing, reading and clearing them must not
// allocate. A counting replacement of the global allocator checks that.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "Analyzer.h"
#include "Loudness.h"
#include "Spectrum.h"
#include "TestSignals.h"
#include "TruePeak.h"

namespace kovix::dsp {
namespace {

// Readings are taken after each batch, so reading is counted along with processing and clearing.
TEST(RealTime, MetersNeitherAllocateWhileProcessingNorWhenCleared) {
    const auto left = test::noise(0.5, 50000, 1);
    const auto right = test::sine(1000.0, 0.5, 48000.0, 50000);
    const std::vector<double> leftWide(left.begin(), left.end()),
        rightWide(right.begin(), right.end());
    // The meters are built before counting starts, so any allocation in their constructors is not
    // counted.
    auto analyzer = std::make_unique<Analyzer>(48000.0);
    auto loudness = std::make_unique<Loudness>(48000.0);
    auto truePeak = std::make_unique<TruePeak>();
    auto spectrum = std::make_unique<Spectrum>(48000.0);
    double sink = 0.0;

    // Only allocations made while the lambda runs are counted.
    const test::AllocationCount counted = test::countAllocations([&] {
        // The second round starts on meters that have just been reset or cleared, so reuse after
        // clearing is counted as well.
        for (int round = 0; round < 2; ++round) {
            analyzer->process(left.data(), right.data(), uint32_t(left.size()));
            // Passing left twice runs the mono path over 1000 frames.
            analyzer->process(left.data(), left.data(), 1000);
            sink += analyzer->result().lufs;
            analyzer->reset();

            loudness->process(leftWide.data(), rightWide.data(), uint32_t(leftWide.size()));
            loudness->process(0.1, 0.2);
            sink += loudness->integrated();
            loudness->clear();

            truePeak->process(leftWide.data(), rightWide.data(), uint32_t(leftWide.size()));
            sink += truePeak->process(0.3, 0.1) + truePeak->flushedMaximum();
            truePeak->clear();

            for (size_t i = 0; i < leftWide.size(); ++i) spectrum->push(leftWide[i], rightWide[i]);
            float levels[Spectrum::kBands];
            spectrum->copyLevels(levels);
            sink += levels[10];
            spectrum->clear();
        }
    });
    EXPECT_EQ(counted.allocations, 0);
    // Every reading is added to sink, and sink must end finite.
    EXPECT_TRUE(std::isfinite(sink));
}

} // namespace
} // namespace kovix::dsp
