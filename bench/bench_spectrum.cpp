// One spectrum analysis of a kernel: 2048 stereo frames of noise pushed into the collector,
// the last of which triggers the windowing, the transform and the 64 band maxima. The time
// column is the time per analysis; a stem mixer runs 17 of these in the same audio block.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Spectrum.h"

namespace {

using kovix::dsp::Spectrum;

void BM_SpectrumAnalysis(benchmark::State& state) {
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> left(Spectrum::kSize), right(Spectrum::kSize);
    for (int n = 0; n < Spectrum::kSize; ++n) {
        left[n] = 0.5 * uniform(generator);
        right[n] = 0.7 * left[n] + 0.3 * uniform(generator);
    }
    auto spectrum = std::make_unique<Spectrum>(48000.0);
    float levels[Spectrum::kBands];
    for (auto _ : state) {
        spectrum->push(left.data(), right.data(), Spectrum::kSize);
        spectrum->copyLevels(levels);
        benchmark::DoNotOptimize(levels);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SpectrumAnalysis);

} // namespace

BENCHMARK_MAIN();
