// The stem mixer at full load: 16 stereo stems at 48 kHz rendered in 256-frame blocks, as the
// audio output thread calls it.
//
//   core_share    share of one core spent per real-time second (target: at most 0.15)
//   worst_ms      longest single block (target: under half a block period, 2.67 ms), with
//                 percentiles beside it, since other processes on the machine preempt single
//                 blocks. Every eighth block (2048 frames) also runs the spectrum analysis of
//                 all 17 kernels, which is what p90 and above show.
//   restart_*     blocks that follow a Stop + Play and so reset all 17 kernels
//   first_ms      the first block after creation (touches the kernels' memory for the first time)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "KMEngine.h"

namespace {

constexpr double rate = 48000.0;
constexpr uint32_t stems = 16;
constexpr uint32_t block = 256;
constexpr uint64_t stemFrames = 10 * 48000; // ten seconds per stem
constexpr double blockSeconds = block / rate;

struct MixerDeleter {
    void operator()(KMMixer* mixer) const { KMMixerDestroy(mixer); }
};

// A playing mixer of 16 noise stems with varied levels and pans.
std::unique_ptr<KMMixer, MixerDeleter> loadedMixer() {
    const std::vector<uint64_t> lengths(stems, stemFrames);
    std::unique_ptr<KMMixer, MixerDeleter> mixer(KMMixerCreate(lengths.data(), stems, rate));
    std::mt19937 random(1);
    std::uniform_real_distribution<float> sample(-0.3f, 0.3f);
    std::vector<float> left(stemFrames), right(stemFrames);
    for (uint32_t i = 0; i < stems; ++i) {
        std::generate(left.begin(), left.end(), [&] { return sample(random); });
        std::generate(right.begin(), right.end(), [&] { return sample(random); });
        KMMixerLoad(mixer.get(), int32_t(i), left.data(), right.data(), 0, uint32_t(stemFrames));
        KMMixerChannel(mixer.get(), int32_t(i), -float(i % 6), float(i % 5) / 2.0f - 1.0f, 0, 0, 1);
    }
    KMMixerPlay(mixer.get());
    return mixer;
}

void BM_MixerRealTimeShare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto mixer = loadedMixer();
    std::vector<float> left(block), right(block);
    const auto start = Clock::now();
    for (auto _ : state) {
        KMMixerRender(mixer.get(), left.data(), right.data(), block);
        if (KMMixerState(mixer.get()) == KMEnded) KMMixerPlay(mixer.get());
        benchmark::DoNotOptimize(left.data());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["core_share"] = seconds / (double(state.iterations()) * blockSeconds);
}
BENCHMARK(BM_MixerRealTimeShare)->Unit(benchmark::kMicrosecond);

// Times every block on its own. The first block after creation and every block that follows a
// Stop + Play (every 100th here, after the kernels have been busy) are reported apart.
void BM_MixerWorstBlock(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto mixer = loadedMixer();
    std::vector<float> left(block), right(block);
    std::vector<double> plain, restarts;
    plain.reserve(size_t(state.max_iterations));
    restarts.reserve(size_t(state.max_iterations / 100 + 1));
    double first = 0.0;
    uint64_t count = 0;
    for (auto _ : state) {
        const bool restart = ++count % 100 == 0;
        const auto start = Clock::now();
        if (restart) {
            KMMixerStop(mixer.get());
            KMMixerPlay(mixer.get());
        }
        KMMixerRender(mixer.get(), left.data(), right.data(), block);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (count == 1)
            first = ms;
        else
            (restart ? restarts : plain).push_back(ms);
        benchmark::DoNotOptimize(left.data());
    }
    std::sort(plain.begin(), plain.end());
    std::sort(restarts.begin(), restarts.end());
    const auto at = [](const std::vector<double>& sorted, double share) {
        return sorted.empty() ? 0.0 : sorted[size_t(share * double(sorted.size() - 1))];
    };
    state.counters["first_ms"] = first;
    state.counters["median_ms"] = at(plain, 0.5);
    state.counters["p90_ms"] = at(plain, 0.9);
    state.counters["p99_ms"] = at(plain, 0.99);
    state.counters["p999_ms"] = at(plain, 0.999);
    state.counters["worst_ms"] = at(plain, 1.0);
    state.counters["restart_median_ms"] = at(restarts, 0.5);
    state.counters["restart_worst_ms"] = at(restarts, 1.0);
    state.counters["budget_ms"] = blockSeconds * 1000.0 / 2.0;
}
BENCHMARK(BM_MixerWorstBlock)->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace

BENCHMARK_MAIN();
