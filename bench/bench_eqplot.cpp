// The EQ plot at 1040 points wide with 16 four-section cuts, offscreen: a full repaint (the
// bands changed, so every response is evaluated and every curve built) against the repaint a
// new spectrum causes (curves cached). Prints the ratio; the target is at most 0.25.
#include "EQPlot.h"
#include "EqualizerPanel.h"
#include "Look.h"
#include "ManualMainLoop.h"
#include "MasterModel.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace kovix;

namespace {

struct Plot {
    std::shared_ptr<workflow::ManualMainLoop> loop = std::make_shared<workflow::ManualMainLoop>();
    workflow::MasterModel model{loop, nullptr};
    view::EqualizerPanel panel{model};
    QImage canvas;
    std::vector<models::EQBand> bands;

    Plot() {
        for (int i = 0; i < 16; ++i) {
            models::EQBand band(30.0 * std::pow(1.5, i));
            band.kind = i % 2 ? models::FilterKind::lowPass : models::FilterKind::highPass;
            band.sections = 4;
            bands.push_back(band);
        }
        model.setEditEQ(bands);
        panel.resize(1040 + 36, panel.sizeHint().height());
        panel.refresh();
        canvas = QImage(panel.plot().size(), QImage::Format_ARGB32_Premultiplied);
    }
    void repaint() { panel.plot().render(&canvas); }
};

Plot& plot() {
    static Plot shared;
    return shared;
}

void FullRepaint(benchmark::State& state) {
    Plot& p = plot();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.bands[0].frequency = ++turn % 2 ? 31 : 30; // new bands: the cache misses
        p.model.setEditEQ(p.bands);
        state.ResumeTiming();
        p.repaint();
    }
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMicrosecond);

void SpectrumRepaint(benchmark::State& state) {
    Plot& p = plot();
    p.repaint();
    for (auto _ : state) p.repaint();
}
BENCHMARK(SpectrumRepaint)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, then prints the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    view::installDarkLook();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.times.count("FullRepaint") && reporter.times.count("SpectrumRepaint"))
        std::printf("spectrum repaint / full repaint = %.3f (target <= 0.25)\n",
                    reporter.times["SpectrumRepaint"] / reporter.times["FullRepaint"]);
    benchmark::Shutdown();
}
