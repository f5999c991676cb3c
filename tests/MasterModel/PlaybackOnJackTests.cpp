// The song preview through the real audio output on a private JACK dummy server, recorded by a
// JACK client; the server also goes away under it. Real time passes here, so these tests wait
// for the audio.
#include "FileTestSupport.h"

#include "AudioOutputError.h"
#include "DeviceStream.h"
#include "JackDummyServer.h"
#include "PreviewRuntime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace kovix::workflow::test {
namespace {

using namespace std::chrono_literals;

// The system's output, watched, so the test can let the server go only after the output's
// last cycle (the preview stops it on its own queue).
class WatchedOutput final : public platform::AudioOutput {
public:
    explicit WatchedOutput(std::shared_ptr<std::atomic<int>> running)
        : running_(std::move(running)) {}
    void start(double sampleRate, platform::RenderCallback render) override {
        inner_->start(sampleRate, std::move(render));
        started_.store(true);
        ++*running_;
    }
    void stop() noexcept override {
        inner_->stop();
        if (started_.exchange(false)) --*running_; // a refused start counts nothing
    }
    bool lost() const noexcept override { return inner_->lost(); }
    ~WatchedOutput() override { stop(); }

private:
    std::shared_ptr<platform::AudioOutput> inner_ = audio::makeDeviceOutput();
    std::shared_ptr<std::atomic<int>> running_;
    std::atomic<bool> started_{false};
};

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

float loudest(const kovix::test::JackRecorder& recorder) {
    float peak = 0;
    for (std::size_t i = 0; i < recorder.frames(); ++i)
        peak = std::max(peak, std::abs(recorder.left()[i]));
    return peak;
}

// A model on virtual time whose previews play through watched real outputs on a private JACK
// server, with a song imported and its preview ready.
class PlaybackOnJack : public ::testing::Test {
protected:
    void SetUp() override {
        FileServices files;
        files.panels = panels;
        files.presetRoot = folder / "Presets";
        files.deliver = handOver.executor();
        files.makeOutput = [running = running] { return std::make_shared<WatchedOutput>(running); };
        model = std::make_unique<MasterModel>(loop, nullptr, std::move(files));
        panels->answer({sine(folder, "Song.wav", "-r 48000 -c 2 -b 16", 30)});
        model->importAudio(false);
        ASSERT_TRUE(handOver.settle([&] { return !model->busy(); }));
        ASSERT_TRUE(handOver.settle([&] { return !model->startingPlayback(); }));
        ASSERT_FALSE(model->error()) << model->error()->toStdString();
    }
    void TearDown() override {
        model.reset();
        EXPECT_TRUE(waitFor([&] { return *running == 0; })); // before the server goes
    }

    kovix::test::JackDummyServer server{48000, 256};
    kovix::test::FixtureFolder folder;
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    WakingHandOver handOver{loop};
    std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<MasterModel> model;
};

TEST_F(PlaybackOnJack, TheSongPlaysThroughTheChainInRealTime) {
    kovix::test::JackRecorder recorder(48000 * 2);
    ASSERT_EQ(recorder.connectFrom(platform::jackClientName), 2);
    model->listen(true);
    ASSERT_TRUE(waitFor([&] { return recorder.frames() > 24000; }));
    loop->advance(100ms); // the poll reads the position the audio thread reached
    EXPECT_GT(model->position(), 0.2);
    EXPECT_EQ(model->playing(), PreviewState::master);
    EXPECT_GT(loudest(recorder), 0.05f);
    model->stop();
}

// The audio server goes away during playback, stopped by its user and then killed: within a
// second the model has stopped playing, shows the output's error and has dropped the preview.
// While the server is gone a build is still delivered (on a machine without a sound card, with
// the output's refusal); once it is back, listening builds a new preview that plays.
TEST_F(PlaybackOnJack, WhenTheServerGoesPlaybackStopsWithAnErrorAndPlaysAgainOnceItIsBack) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        auto recorder = std::make_unique<kovix::test::JackRecorder>(48000 * 2);
        model->listen(true);
        ASSERT_TRUE(handOver.settle([&] { return !model->startingPlayback(); }));
        ASSERT_EQ(recorder->connectFrom(platform::jackClientName), 2);
        ASSERT_TRUE(waitFor([&] { return recorder->frames() > 4800; }));
        ASSERT_EQ(model->playing(), PreviewState::master);

        server.stop(signal);
        recorder.reset(); // its client went with the server
        // The poll runs every 0.1 s of the model's clock; real time passes alongside.
        EXPECT_TRUE(waitFor(
            [&] {
                loop->advance(100ms);
                return model->playing() == PreviewState::stopped;
            },
            1s))
            << "still playing a second after the server went";
        EXPECT_EQ(model->error(), QString::fromUtf8(platform::outputLostError().what()));
        EXPECT_TRUE(waitFor([&] { return *running == 0; })) << "the preview was not dropped";

        model->listen(true);
        ASSERT_TRUE(handOver.settle([&] { return !model->startingPlayback(); }));
        if (model->playing() == PreviewState::stopped) {
            EXPECT_EQ(model->error(),
                      QString::fromUtf8(platform::outputUnreachableError().what()));
        }
        model->stop(); // a sound card may have taken it meanwhile
        server.start();
    }
    kovix::test::JackRecorder recorder(48000 * 2);
    model->listen(true);
    ASSERT_TRUE(handOver.settle([&] { return !model->startingPlayback(); }));
    ASSERT_EQ(recorder.connectFrom(platform::jackClientName), 2);
    ASSERT_TRUE(waitFor([&] { return recorder.frames() > 24000; }));
    EXPECT_EQ(model->playing(), PreviewState::master);
    EXPECT_GT(loudest(recorder), 0.05f) << "the new preview plays on the server that is back";
    model->stop();
}

} // namespace
} // namespace kovix::workflow::test
