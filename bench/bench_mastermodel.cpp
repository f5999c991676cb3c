// The workflow model's main-thread work on a large document: undo and redo of a 16-stem
// session with 16 bands per stem and on the master, and one 0.1 s poll tick. Target for each:
// well under 1 ms, so an undo never stalls the window and the poll costs under 1 % of the main
// thread. The counter of_1ms gives the time as a share of that millisecond.
//
//   UndoRedo/app      undo + redo in the application (history, change step, no unit)
//   UndoRedo/plugin   the same bound to the effect unit: every changed automation value goes to
//                     the host as a gesture, and the session becomes the unit's saved document
//   PollTick/app      one tick without a unit: the master readout fed from the meter fields
//   PollTick/plugin   one tick on a rendering unit that restored the large document: stored
//                     state compared, revision checked, signal status, meters, readout
//   StoredSession     decoding and validating the large document, what a tick spends when the
//                     host restores a document the model cannot adopt (judged again each tick)

#include <benchmark/benchmark.h>

#include "ManualMainLoop.h"
#include "MasterModel.h"
#include "SessionJson.h"
#include "StoredSession.h"

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using kovix::workflow::ManualMainLoop;
using kovix::workflow::MasterModel;
namespace models = kovix::models;

const kovix::platform::ComponentDescription description{0x61756678, 0x4b4d7374, 0x4b4f5649};

std::vector<models::EQBand> sixteenBands(double gain) {
    std::vector<models::EQBand> bands;
    for (int i = 0; i < 16; ++i) {
        models::EQBand band(40.0 * (i + 1));
        band.gain = gain;
        band.dynamic = i % 2 == 1;
        bands.push_back(band);
    }
    return bands;
}

models::Session largeSession() {
    models::Session session;
    session.mode = models::Mode::stems;
    session.eq = sixteenBands(1);
    for (int i = 0; i < 16; ++i) {
        models::StemTrack stem("Stem " + std::to_string(i + 1), "Stem.wav");
        stem.eq = sixteenBands(-1);
        stem.level = -i * 0.5;
        session.stems.push_back(stem);
    }
    return session;
}

void addOf1ms(benchmark::State& state, std::chrono::steady_clock::duration spent) {
    state.counters["of_1ms"] = std::chrono::duration<double, std::milli>(spent).count() /
                               static_cast<double>(state.iterations());
}

// Two committed steps that differ on the master and on every stem, so each restore changes the
// master chain, every band gain and every stem.
void UndoRedo(benchmark::State& state) {
    auto loop = std::make_shared<ManualMainLoop>();
    std::shared_ptr<kovix::audiounit::MasterAudioUnit> unit;
    if (state.range(0) == 1)
        unit = std::make_shared<kovix::audiounit::MasterAudioUnit>(description, loop);
    MasterModel model(loop, unit);
    models::Session session = largeSession();
    model.setSession(session);
    model.changed();
    loop->advance(1s);
    session.settings.makeup = 3;
    session.eq = sixteenBands(4);
    for (auto& stem : session.stems) stem.level -= 1;
    model.setSession(session);
    model.changed();
    loop->advance(1s);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        model.undo();
        model.redo();
    }
    addOf1ms(state, std::chrono::steady_clock::now() - start);
    loop->advance(1s); // release the gestures
}
BENCHMARK(UndoRedo)->Arg(0)->Arg(1)->ArgName("plugin");

void PollTick(benchmark::State& state) {
    auto loop = std::make_shared<ManualMainLoop>();
    std::shared_ptr<kovix::audiounit::MasterAudioUnit> unit;
    if (state.range(0) == 1) {
        unit = std::make_shared<kovix::audiounit::MasterAudioUnit>(description, loop);
        unit->inputBusses()[0].setFormat(kovix::platform::standardFormat(48000, 2));
        unit->outputBusses()[0].setFormat(kovix::platform::standardFormat(48000, 2));
        unit->allocateRenderResources();
        const std::string json = models::encodeSession(largeSession());
        unit->setFullState(kovix::platform::StateDictionary{
            {"KMSession", kovix::platform::StateBytes(json.begin(), json.end())}});
    }
    MasterModel model(loop, unit);
    loop->advance(1s);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) loop->advance(100ms); // exactly one tick
    addOf1ms(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(PollTick)->Arg(0)->Arg(1)->ArgName("plugin");

void StoredSession(benchmark::State& state) {
    models::Session invalid = largeSession();
    invalid.influence = 500;
    const std::string json = models::encodeSession(invalid);
    const kovix::platform::StateBytes bytes(json.begin(), json.end());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(kovix::workflow::storedSession(bytes));
    addOf1ms(state, std::chrono::steady_clock::now() - start);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(StoredSession);

} // namespace

BENCHMARK_MAIN();
