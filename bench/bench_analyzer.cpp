// The stand-alone analyser against libebur128 (integrated loudness and 4x true peak) on the
// same ten minutes of noisy stereo at 48 kHz, fed in file-reader-sized pieces. Prints frames
// per second for both and their ratio.

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "KMEngine.h"

namespace {

constexpr double kRate = 48000.0;
// 48000 × 600 = 28,800,000 frames per channel, built once and shared by both benchmarks.
constexpr size_t kFrames = size_t(kRate) * 600;
// 28,800,000 / 4096 = 7031.25, so the last piece holds only 1024 frames; both loops clamp it with
// std::min.
constexpr uint32_t kPiece = 4096;

// Noise whose level moves every half second, like music with loud and quiet passages.
struct Signal {
    // The analyser takes separate channels while libebur128 takes interleaved frames, so the same
    // samples are stored both ways.
    std::vector<float> left, right, interleaved;
    Signal() : left(kFrames), right(kFrames), interleaved(2 * kFrames) {
        // A fixed seed makes every run and both meters see identical audio.
        std::mt19937 generator(1);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        float level = 0.3f;
        for (size_t i = 0; i < kFrames; ++i) {
            // Every 24000 frames (half a second at 48 kHz) the level is redrawn: (u + 1) / 2 lies
            // in [0, 1], so the level lies in [0.05, 0.5].
            if (i % 24000 == 0) level = 0.05f + 0.45f * (uniform(generator) + 1.0f) / 2.0f;
            left[i] = level * uniform(generator);
            // Right follows left at 0.6 plus its own noise, so the channels are correlated but not
            // equal.
            right[i] = 0.6f * left[i] + 0.4f * level * uniform(generator);
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
    }
};

const Signal& signal() {
    static const Signal instance;
    return instance;
}

void BM_KMAnalyzer(benchmark::State& state) {
    const Signal& s = signal();
    for (auto _ : state) {
        // Creating and destroying the meter inside the loop times a complete fresh measurement
        // each iteration, set-up included.
        KMAnalyzer* analyzer = KMAnalyzerCreate(kRate);
        for (size_t done = 0; done < kFrames; done += kPiece) {
            const auto frames = uint32_t(std::min<size_t>(kPiece, kFrames - done));
            KMAnalyzerProcess(analyzer, s.left.data() + done, s.right.data() + done, frames);
        }
        // Reading the result keeps the final computation inside the timing and stops the work
        // being optimised away.
        benchmark::DoNotOptimize(KMAnalyzerResult(analyzer));
        KMAnalyzerDestroy(analyzer);
    }
    // Items are frames, so items_per_second reads as frames per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFrames));
}

void BM_Ebur128(benchmark::State& state) {
    const Signal& s = signal();
    for (auto _ : state) {
        ebur128_state* meter =
            ebur128_init(2, (unsigned long)kRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        for (size_t done = 0; done < kFrames; done += kPiece) {
            const size_t frames = std::min<size_t>(kPiece, kFrames - done);
            ebur128_add_frames_float(meter, s.interleaved.data() + 2 * done, frames);
        }
        double lufs = 0.0, peakLeft = 0.0, peakRight = 0.0;
        // Querying loudness and both true peaks times the final computation, as KMAnalyzerResult
        // does on our side.
        ebur128_loudness_global(meter, &lufs);
        ebur128_true_peak(meter, 0, &peakLeft);
        ebur128_true_peak(meter, 1, &peakRight);
        benchmark::DoNotOptimize(lufs + peakLeft + peakRight);
        ebur128_destroy(&meter);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFrames));
}

BENCHMARK(BM_KMAnalyzer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Ebur128)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps every run's frames per second so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("items_per_second");
            // Only plain iteration runs count, not mean or median aggregates; repetitions keep the
            // highest rate per function.
            if (found != run.counters.end() && run.run_type == Run::RT_Iteration)
                best_[run.run_name.function_name] =
                    std::max(best_[run.run_name.function_name], double(found->second));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio() const {
        const auto ours = best_.find("BM_KMAnalyzer");
        const auto peer = best_.find("BM_Ebur128");
        // Prints nothing if a filter skipped either benchmark.
        if (ours == best_.end() || peer == best_.end()) return;
        std::printf(
            "\nframes per second (best run): KMAnalyzer %.3g, libebur128 %.3g, ratio %.2f\n",
            ours->second, peer->second, ours->second / peer->second);
    }

private:
    std::map<std::string, double> best_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    signal(); // build the buffers outside the timed runs
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
