// Three figures of the previews, each against its target:
// 1. The time from asking for a preview of a five-minute 44.1 kHz stereo WAV to its first audio
//    callback, played through PortAudio on a private JACK dummy server (target: under 1 s), once
//    at the song's rate and once on a 48 kHz server, where the output converts.
// 2. The peak memory that a stem cache of 16 five-minute stems adds, against the size of their
//    decoded audio (8 bytes per frame; target: at most 5 % above). At 44.1 kHz sixteen such
//    stems exceed the cache's 1 GiB limit (and are refused), so the stems run at 22.05 kHz,
//    the highest common rate at which they fit.
//
// 3. The rate converter's cost per second of stereo audio, as a share of one core (target:
//    at most 1 %), for the usual conversions to a 48 kHz server.
//
// Run from the build folder: bench/bench_preview

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "AudioAsset.h"
#include "JackDummyServer.h"
#include "PreviewRuntime.h"
#include "RateConverter.h"
#include "RealtimePreview.h"
#include "Session.h"
#include "StemAudioCache.h"

namespace {

using clock_type = std::chrono::steady_clock;
namespace fs = std::filesystem;

void sox(const std::string& arguments) {
    if (std::system(("sox -R " + arguments + " >/dev/null 2>&1").c_str()) != 0) {
        std::fprintf(stderr, "sox failed: %s\n", arguments.c_str());
        std::exit(1);
    }
}

// Wraps the real output, notes when its callback first runs and when it has stopped.
class TimedOutput final : public kovix::platform::AudioOutput {
public:
    TimedOutput(std::atomic<clock_type::rep>* first, std::atomic<bool>* stopped)
        : inner_(kovix::audio::makeDeviceOutput()), first_(first), stopped_(stopped) {}
    void start(double rate, kovix::platform::RenderCallback render) override {
        inner_->start(
            rate, [render = std::move(render), first = first_](
                      float* const* channels, uint32_t count, uint32_t frames, bool& silence) {
                clock_type::rep none = 0;
                first->compare_exchange_strong(none, clock_type::now().time_since_epoch().count());
                return render(channels, count, frames, silence);
            });
    }
    void stop() noexcept override {
        inner_->stop();
        stopped_->store(true);
    }
    bool lost() const noexcept override { return inner_->lost(); }

private:
    std::shared_ptr<kovix::platform::AudioOutput> inner_;
    std::atomic<clock_type::rep>* first_;
    std::atomic<bool>* stopped_;
};

double previewReadySeconds(const fs::path& song) {
    std::atomic<clock_type::rep> first{0};
    std::atomic<bool> delivered{false};
    std::atomic<bool> stopped{false};
    std::shared_ptr<kovix::audio::RealtimePreview> preview;
    std::mutex mutex;
    const auto asked = clock_type::now();
    kovix::audio::PreviewEnvironment environment;
    environment.deliver = [](std::function<void()> work) { work(); }; // on the queue itself
    environment.makeOutput = [&] { return std::make_shared<TimedOutput>(&first, &stopped); };
    kovix::audio::RealtimePreview::create(
        song,
        [&](kovix::audio::PreviewResult<kovix::audio::RealtimePreview> result) {
            const std::lock_guard lock(mutex);
            preview = result.get();
            delivered = true;
        },
        environment);
    while (first.load() == 0 || !delivered.load())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    const clock_type::time_point callback{clock_type::duration(first.load())};
    {
        const std::lock_guard lock(mutex);
        preview.reset();
    }
    // The output stops on the playback queue; the server must outlive that.
    while (!stopped.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::chrono::duration<double>(callback - asked).count();
}

long statusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

} // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / ("kovix-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);

    // 1. Preview readiness.
    const fs::path song = folder / "song.wav";
    sox("-r 44100 -c 2 -n -b 16 " + song.string() + " synth 300 pinknoise gain -12");
    for (const unsigned serverRate : {44100u, 48000u}) {
        std::vector<double> runs;
        {
            kovix::test::JackDummyServer server(serverRate, 256);
            for (int run = 0; run < 7; ++run) runs.push_back(previewReadySeconds(song));
        }
        std::sort(runs.begin(), runs.end());
        const double median = runs[runs.size() / 2];
        std::printf(
            "preview ready (5 min, 44.1 kHz stereo WAV, %s, ask -> first callback), 7 runs: "
            "best %.3f s, median %.3f s, worst %.3f s; target < 1 s; median/target = %.2f\n",
            serverRate == 44100 ? "44.1 kHz server" : "48 kHz server, converting", runs.front(),
            median, runs.back(), median / 1.0);
    }

    // 2. Stem cache memory.
    const fs::path stem = folder / "stem.wav";
    sox("-r 22050 -c 2 -n -b 16 " + stem.string() + " synth 300 pinknoise gain -18");
    kovix::models::Session session;
    kovix::models::AudioAssets assets;
    for (int i = 0; i < 16; ++i) {
        session.stems.emplace_back("Stem " + std::to_string(i + 1), "stem.wav");
        assets[session.stems.back().id] = std::make_shared<kovix::models::AudioAsset>(stem);
    }
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak restarts from here
    const long before = statusKiB("VmRSS:");
    double decodedBytes = 0;
    {
        kovix::audio::StemAudioCache cache(session.stems, assets);
        decodedBytes = double(cache.frames()) * 16 * 8;
    }
    const long peak = statusKiB("VmHWM:");
    const double added = double(peak - before) * 1024;
    std::printf(
        "stem cache (16 x 5 min, 22.05 kHz): decoded %.1f MiB, peak added %.1f MiB, "
        "ratio %.4f; target <= 1.05\n",
        decodedBytes / 1048576, added / 1048576, added / decodedBytes);

    // 3. Converter cost: a minute of a constant source converted in 256-frame cycles (the source's
    //    own cost left out), timed over the converter alone.
    for (const double sourceRate : {44100.0, 96000.0}) {
        kovix::platform::RateConverter converter(sourceRate, 48000);
        const kovix::platform::RenderCallback steady = [](float* const* channels, uint32_t,
                                                          uint32_t n, bool&) {
            std::fill_n(channels[0], n, 0.25f);
            std::fill_n(channels[1], n, -0.25f);
            return 0;
        };
        std::vector<float> left(256), right(256);
        float* const channels[2] = {left.data(), right.data()};
        bool silence = false;
        constexpr int seconds = 60;
        const auto started = clock_type::now();
        for (int cycle = 0; cycle < seconds * 48000 / 256; ++cycle)
            converter.render(steady, channels, 256, silence);
        const double spent = std::chrono::duration<double>(clock_type::now() - started).count();
        const double share = spent / seconds * 100;
        std::printf(
            "rate converter %.0f -> 48000 Hz, stereo: %.3f %% of one core; target <= 1 %%; "
            "share/target = %.2f; latency %u source frames (%.2f ms)\n",
            sourceRate, share, share / 1.0, converter.latencySourceFrames(),
            converter.latencySourceFrames() * 1000.0 / sourceRate);
    }

    fs::remove_all(folder);
    return 0;
}
