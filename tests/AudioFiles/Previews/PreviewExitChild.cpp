// A small program that the preview tests run as a child process and watch end. It uses the
// previews as the application does, with the process's preview machinery (PreviewRuntime.h),
// and returns from main the way the application does when it quits:
//
//   play SONG          plays SONG through the system's output, prints "playing", then waits for
//                      a line on stdin (the test takes the audio server away meanwhile), lets the
//                      preview go and returns.
//   pending SONG STEM  returns with a song preview's release still pending: a stem build that
//                      runs on while the process exits holds the song preview's last reference,
//                      so the song preview ends on the stem queue's thread during the exit.
//   live SONG [ALSA]   plays SONG as `play` does, but returns with the preview still playing: the
//                      preview machinery closes the live stream during the exit. With ALSA (a
//                      configuration file naming ALSA's default device) it plays through PortAudio
//                      on that device: no JACK server answers the child.
//   open SONG          prints "ready", and after a line on stdin (the test holds the audio server
//                      meanwhile) asks for a preview of SONG, prints "opening" and returns after
//                      the next line, its build left waiting in the output's opening.
//
// Exit status 0 when all went as described; a sanitizer's report or a hang is the test's failure.
#include "AudioAsset.h"
#include "AudioFileReader.h"
#include "MainThreadStandIn.h"
#include "ManualPullOutput.h"
#include "PreviewSupport.h"
#include "RealtimePreview.h"
#include "Session.h"
#include "StemPreview.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using namespace kovix;

// Never destroyed: a queue thread may still be returning from handing something over.
test::MainThreadStandIn& mainThread() {
    static auto* main = new test::MainThreadStandIn;
    return *main;
}

std::shared_ptr<audio::RealtimePreview> build(const std::filesystem::path& song,
                                              audio::PreviewEnvironment environment) {
    test::MainThreadStandIn& main = mainThread();
    environment.deliver = main.executor();
    std::shared_ptr<audio::RealtimePreview> preview;
    audio::RealtimePreview::create(
        song,
        [&](audio::PreviewResult<audio::RealtimePreview> result) { preview = result.get(); },
        environment);
    if (!main.runNext()) throw std::runtime_error("no preview was delivered");
    return preview;
}

// Plays the preview until it has played a fifth of a second; false when it never got there.
bool playAWhile(audio::RealtimePreview& preview) {
    preview.play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (preview.position() < 0.2) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void awaitLine() {
    std::string line;
    std::getline(std::cin, line);
}

int play(const std::filesystem::path& song) {
    auto preview = build(song, {});
    if (!playAWhile(*preview)) return 3;
    std::cout << "playing" << std::endl;
    awaitLine();
    preview.reset();
    return 0;
}

// Made before the preview machinery, so it ends after it.
std::shared_ptr<audio::RealtimePreview> livePreview;

int live(const std::filesystem::path& song, const char* alsaConfiguration) {
    if (alsaConfiguration != nullptr) {
        setenv("JACK_DEFAULT_SERVER", ("kovix-none-" + std::to_string(getpid())).c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("ALSA_CONFIG_PATH", alsaConfiguration, 1);
    }
    livePreview = build(song, {});
    if (!playAWhile(*livePreview)) return 3;
    std::cout << "playing" << std::endl;
    awaitLine();
    return 0;
}

int openWhileHeld(const std::filesystem::path& song) {
    std::cout << "ready" << std::endl;
    awaitLine();
    audio::PreviewEnvironment environment;
    environment.deliver = mainThread().executor();
    audio::RealtimePreview::create(
        song, [](audio::PreviewResult<audio::RealtimePreview>) {}, environment);
    std::cout << "opening" << std::endl;
    awaitLine();
    return 0;
}

// Opens once the process exits; never destroyed, so it outlives every thread.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};
Gate& exitGate() {
    static Gate* gate = new Gate;
    return *gate;
}
void openExitGate() {
    Gate& gate = exitGate();
    {
        const std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.opened.notify_all();
}

int pending(const std::filesystem::path& song, const std::filesystem::path& stem) {
    const platform::AudioOutputFactory manual = [] {
        return std::make_shared<platform::ManualPullOutput>();
    };
    auto songPreview = std::make_shared<std::shared_ptr<audio::RealtimePreview>>();

    // The stem build first, so the preview machinery is made before the exit gate's handler is
    // registered: the handler runs before the machinery ends. The build opens its stem only
    // then; its result is dropped where it is delivered, and with it the song preview.
    models::Session session;
    session.mode = models::Mode::stems;
    session.stems.emplace_back("Stem", "stem.wav");
    models::AudioAssets assets;
    assets[session.stems.back().id] = std::make_shared<models::AudioAsset>(stem);
    audio::PreviewEnvironment stems;
    stems.deliver = [](std::function<void()>) {};
    stems.makeOutput = manual;
    stems.io.openReader = [](const std::filesystem::path& file) {
        Gate& gate = exitGate();
        std::unique_lock lock(gate.mutex);
        gate.opened.wait(lock, [&] { return gate.open; });
        return platform::openAudioFileReader(file);
    };
    audio::StemPreview::create(
        session, assets, false,
        [songPreview](audio::PreviewResult<audio::StemPreview>) {}, // holds the song preview
        stems);
    std::atexit(&openExitGate);

    audio::PreviewEnvironment songs;
    songs.makeOutput = manual;
    *songPreview = build(song, songs);
    return *songPreview ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "play" && argc == 3) return play(argv[2]);
        if (mode == "pending" && argc == 4) return pending(argv[2], argv[3]);
        if (mode == "live" && (argc == 3 || argc == 4))
            return live(argv[2], argc == 4 ? argv[3] : nullptr);
        if (mode == "open" && argc == 3) return openWhileHeld(argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    std::fprintf(stderr, "usage: %s play SONG | pending SONG STEM | live SONG [ALSA] | open SONG\n",
                 argv[0]);
    return 1;
}
