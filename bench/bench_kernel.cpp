// KMProcess at 48 kHz stereo in 512-frame blocks, as an audio thread calls it.
//
//   typical   6 bells, compressor working, limiter with true peak   (target >= 150x real time)
//   worst     16 dynamic bells all reducing, live analysis running  (target >=  50x real time)
//   reset     Kernel::reset after one block and after a second of audio
//
// Counters: s_per_frame (printed as e.g. 1.2n, nanoseconds) and realtime_factor (seconds of audio
// per second of one core). The kernel's memory (object size plus the heap KMCreate allocates) is
// printed once at start. Built with KM_BASELINE_SOURCE (see CMakeLists.txt), it first times the
// typical and the worst-case chain against that older engine, in alternating rounds, and prints
// the best round of each and the ratio.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "KMEngine.h"
#include "Kernel.h"
#include "ReferenceChainRunner.h"
#include "ReferenceChains.h"

#if defined(KM_BASELINE_ENGINE)
namespace kovix_baseline::bench {
ReferenceChain makeReferenceChain(bool worstCase, double sampleRate);
}
#endif

namespace {

constexpr double rate = 48000.0;
constexpr uint32_t block = 512;
constexpr size_t signalFrames = 48000 * 4;

struct KernelDeleter {
    void operator()(KMKernel* kernel) const { KMDestroy(kernel); }
};
using KernelPtr = std::unique_ptr<KMKernel, KernelDeleter>;

// Loud pink-ish programme: noise through a gentle low-pass, peaks near full scale, so the
// compressor and limiter both work.
struct Programme {
    std::vector<float> left, right;
    Programme() : left(signalFrames), right(signalFrames) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> white(-1.0, 1.0);
        double l = 0.0, r = 0.0;
        for (size_t i = 0; i < signalFrames; ++i) {
            l = 0.9 * l + 0.35 * white(random);
            r = 0.9 * r + 0.35 * white(random);
            left[i] = static_cast<float>(l);
            right[i] = static_cast<float>(r);
        }
    }
};

const Programme& programme() {
    static const Programme signal;
    return signal;
}

kovix::dsp::Kernel& chainOf(KMKernel* kernel) {
    return *reinterpret_cast<kovix::dsp::Kernel*>(kernel);
}

KernelPtr typicalMaster() {
    KernelPtr kernel(KMCreate(rate));
    kovix::bench::setUpTypicalMaster(chainOf(kernel.get()));
    return kernel;
}

KernelPtr worstCase() {
    KernelPtr kernel(KMCreate(rate));
    kovix::bench::setUpWorstCase(chainOf(kernel.get()));
    return kernel;
}

void run(benchmark::State& state, KMKernel* kernel) {
    // Processed in place; the programme is copied back in once per pass (amortised, timed).
    const Programme& signal = programme();
    std::vector<float> left = signal.left, right = signal.right;
    size_t position = 0;
    for (auto _ : state) {
        if (position + block > signalFrames) {
            std::copy(signal.left.begin(), signal.left.end(), left.begin());
            std::copy(signal.right.begin(), signal.right.end(), right.begin());
            position = 0;
        }
        KMProcess(kernel, left.data() + position, right.data() + position, block);
        benchmark::DoNotOptimize(left.data());
        position += block;
    }
    const double frames = double(state.iterations()) * block;
    // Printed with an SI prefix: "n" means nanoseconds per frame.
    state.counters["s_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] =
        benchmark::Counter(frames / rate, benchmark::Counter::kIsRate);
}

void BM_KernelTypicalMaster(benchmark::State& state) {
    auto kernel = typicalMaster();
    run(state, kernel.get());
}
BENCHMARK(BM_KernelTypicalMaster)->UseRealTime()->MinTime(2.0);

void BM_KernelWorstCase(benchmark::State& state) {
    auto kernel = worstCase();
    run(state, kernel.get());
}
BENCHMARK(BM_KernelWorstCase)->UseRealTime()->MinTime(2.0);

// Kernel::reset as the mixer calls it on a restart, after a short run (one block: only the
// used ring slots are cleared) and after a long one (everything).
void BM_KernelReset(benchmark::State& state) {
    auto kernel = typicalMaster();
    const Programme& signal = programme();
    std::vector<float> left(signal.left), right(signal.right);
    kovix::dsp::Kernel* chain = &chainOf(kernel.get());
    const auto frames = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t done = 0; done < frames; done += block)
            chain->process(left.data() + done, right.data() + done, block);
        state.ResumeTiming();
        chain->reset();
    }
}
BENCHMARK(BM_KernelReset)->Arg(block)->Arg(48000)->Iterations(200)->Unit(benchmark::kMicrosecond);

#if defined(KM_BASELINE_ENGINE)
// One chain over the programme in 512-frame blocks, timed in rounds; keeps its best round.
class TimedChain {
public:
    explicit TimedChain(ReferenceChain chain)
        : chain_(chain), left_(programme().left), right_(programme().right) {}
    ~TimedChain() { chain_.destroy(chain_.kernel); }
    TimedChain(const TimedChain&) = delete;
    TimedChain& operator=(const TimedChain&) = delete;

    // A round of blocks; a warm-up round (recorded = false) is not kept.
    void runRound(size_t blocks, bool recorded) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t b = 0; b < blocks; ++b) {
            if (position_ + block > signalFrames) {
                std::copy(programme().left.begin(), programme().left.end(), left_.begin());
                std::copy(programme().right.begin(), programme().right.end(), right_.begin());
                position_ = 0;
            }
            chain_.process(chain_.kernel, left_.data() + position_, right_.data() + position_,
                           block);
            position_ += block;
        }
        const std::chrono::duration<double, std::nano> elapsed =
            std::chrono::steady_clock::now() - start;
        if (recorded)
            bestNsPerFrame_ = std::min(bestNsPerFrame_, elapsed.count() / double(blocks * block));
    }
    double bestNsPerFrame() const { return bestNsPerFrame_; }

private:
    ReferenceChain chain_;
    std::vector<float> left_, right_;
    size_t position_ = 0;
    double bestNsPerFrame_ = 1e300;
};

void compareWithBaseline() {
    constexpr int rounds = 15;
    constexpr size_t blocksPerRound = 1000; // about 10.7 s of audio
    std::printf("against the baseline engine, best of %d alternating rounds:\n", rounds);
    for (const bool worst : {false, true}) {
        TimedChain current(kovix::bench::makeReferenceChain(worst, rate));
        TimedChain baseline(kovix_baseline::bench::makeReferenceChain(worst, rate));
        for (int round = 0; round <= rounds; ++round) {
            // Round 0 warms both up; the order alternates so neither always runs first.
            TimedChain& first = round % 2 ? current : baseline;
            TimedChain& second = round % 2 ? baseline : current;
            first.runRound(round == 0 ? 100 : blocksPerRound, round > 0);
            second.runRound(round == 0 ? 100 : blocksPerRound, round > 0);
        }
        std::printf("  %-8s current %7.2f ns/frame, baseline %7.2f ns/frame, ratio %.3fx\n",
                    worst ? "worst" : "typical", current.bestNsPerFrame(),
                    baseline.bestNsPerFrame(),
                    baseline.bestNsPerFrame() / current.bestNsPerFrame());
    }
}
#endif

} // namespace

int main(int argc, char** argv) {
    // Bytes in use by the allocator (small blocks plus mmapped ones) before and after KMCreate.
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const size_t before = inUse();
    KMKernel* kernel = KMCreate(rate);
    const size_t total = inUse() - before;
    std::printf(
        "kernel memory at 48 kHz: sizeof(Kernel) = %zu bytes, heap beyond it = %zu bytes,"
        " total = %zu bytes\n",
        sizeof(kovix::dsp::Kernel), total - sizeof(kovix::dsp::Kernel), total);
    KMDestroy(kernel);
#if defined(KM_BASELINE_ENGINE)
    compareWithBaseline();
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
