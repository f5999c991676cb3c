// KMProcess at 48 kHz stereo in 512-frame blocks, as an audio thread calls it.
//
//   typical   6 bells, compressor working, limiter with true peak   (target >= 150x real time)
//   worst     16 dynamic bells all reducing, live analysis running  (target >=  50x real time)
//   reset     Kernel::reset after one block and after a second of audio
//
// Counters: s_per_frame (printed as e.g. 1.2n, nanoseconds) and realtime_factor (seconds of audio
// per second of one core). The kernel's memory (object size plus the heap KMCreate allocates) is
// printed once at start.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "KMEngine.h"
#include "Kernel.h"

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

KernelPtr typicalMaster() {
    KernelPtr kernel(KMCreate(rate));
    const float frequencies[6] = {80, 250, 750, 2000, 6000, 12000};
    const float gains[6] = {2, -1.5f, 1, -2, 1.5f, 3};
    for (uint32_t b = 0; b < 6; ++b)
        KMSetEQBand(kernel.get(), b, 1, frequencies[b], gains[b], 0.9f);
    KMSet(kernel.get(), KMLowShelf, 1.5f);
    KMSet(kernel.get(), KMHighShelf, 1.0f);
    KMSet(kernel.get(), KMThreshold, -20.0f);
    KMSet(kernel.get(), KMRatio, 2.5f);
    KMSet(kernel.get(), KMMakeup, 4.0f);
    KMSetMasterOptions(kernel.get(), 1, 0, 110.0f);
    KMSnapParameters(kernel.get());
    return kernel;
}

KernelPtr worstCase() {
    KernelPtr kernel = typicalMaster();
    for (uint32_t b = 0; b < 16; ++b) {
        KMSetEQBand(kernel.get(), b, 1, 40.0f * float(b + 1) * float(b + 1), 2.0f, 1.5f);
        // Thresholds low enough that every bell reduces inside its gain-computer range.
        KMSetDynamicEQ(kernel.get(), b, 1, -45.0f, 18.0f);
    }
    KMStartAnalysis(kernel.get());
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
    auto* chain = reinterpret_cast<kovix::dsp::Kernel*>(kernel.get());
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
