// Preview playback in the application through manual-pull outputs: the test pulls the audio
// cycles itself and moves virtual time for the poll.
#include "FileTestSupport.h"

#include "AudioOutputError.h"

#include <thread>

namespace kovix::workflow::test {
namespace {

using namespace std::chrono_literals;

// A song imported and its preview ready; 44.1 kHz, so a pull of 512 frames is 11.6 ms.
struct SongFixture : FileFixture {
    explicit SongFixture(double seconds = 3) {
        panels->answer({sine(folder, "Song.wav", "-r 44100 -c 2 -b 16", seconds)});
        model->importAudio(false);
        EXPECT_TRUE(finishJob());
        EXPECT_TRUE(finishBuild());
    }
    void poll() { loop->advance(100ms); }
};

TEST(Playback, SwitchingPausingAndStopping) {
    SongFixture f;
    f.model->listen(true);
    EXPECT_EQ(f.model->playing(), PreviewState::master);
    EXPECT_TRUE(f.model->hearingMaster());
    EXPECT_GT(f.pull(20), 0.01f);
    f.poll();
    const double playedMaster = f.model->position();
    EXPECT_GT(playedMaster, 0.2);

    // Original without a restart: the same output, the position goes on.
    f.model->listen(false);
    EXPECT_EQ(f.model->playing(), PreviewState::original);
    EXPECT_FALSE(f.model->hearingMaster());
    f.pull(10);
    f.poll();
    EXPECT_GT(f.model->position(), playedMaster);
    EXPECT_EQ(f.outputCount(), 1u);

    f.model->pausePlayback();
    EXPECT_EQ(f.model->playing(), PreviewState::paused);
    EXPECT_TRUE(f.model->paused());
    const double pausedAt = f.model->position();
    f.pull(10);
    f.poll();
    EXPECT_DOUBLE_EQ(f.model->position(), pausedAt);
    f.model->pausePlayback(); // resumes with the current choice
    EXPECT_EQ(f.model->playing(), PreviewState::original);
    EXPECT_FALSE(f.model->paused());

    f.model->stop();
    EXPECT_EQ(f.model->playing(), PreviewState::stopped);
    EXPECT_EQ(f.model->status(), QStringLiteral("Wiedergabe gestoppt."));
    f.poll();
    EXPECT_DOUBLE_EQ(f.model->position(), 0);
    f.model->pausePlayback(); // a stopped preview stays stopped
    EXPECT_EQ(f.model->playing(), PreviewState::stopped);
}

TEST(Playback, AtTheEndThePollClearsPlayingAndKeepsThePosition) {
    SongFixture f(0.6);
    f.model->listen(false);
    f.pull(70); // 0.8 s: past the end
    f.poll();
    EXPECT_EQ(f.model->playing(), PreviewState::stopped);
    EXPECT_FALSE(f.model->paused());
    EXPECT_NEAR(f.model->position(), 0.6, 0.02);
    EXPECT_NEAR(f.model->readout().snapshot().duration, 0, 1e-9); // whole seconds
    f.model->listen(true);                                        // from the end it starts again
    EXPECT_EQ(f.model->playing(), PreviewState::master);
    f.pull(2);
    f.poll();
    EXPECT_LT(f.model->position(), 0.1);
}

TEST(Playback, TwoQuickListensBuildOnceAndStartOnce) {
    FileFixture f;
    f.panels->answer({sine(f.folder, "Song.wav", "-r 44100 -c 2 -b 16", 1)});
    f.model->importAudio(false);
    ASSERT_TRUE(f.finishJob());
    // The import's own build is dropped (cancelled, it may or may not have made its output).
    const auto delivered = f.handOver.delivered();
    f.model->stop();
    ASSERT_TRUE(f.handOver.settle([&] { return f.handOver.delivered() > delivered; }));
    const auto outputs = f.outputCount();
    f.model->listen(true);
    f.model->listen(true);
    EXPECT_TRUE(f.model->startingPlayback());
    EXPECT_EQ(f.model->status(),
              QStringLiteral("Song wird für die Echtzeit-Wiedergabe zwischengespeichert …"));
    ASSERT_TRUE(f.finishBuild());
    EXPECT_EQ(f.outputCount(), outputs + 1); // one build for both
    EXPECT_EQ(f.model->playing(), PreviewState::master);
    EXPECT_EQ(f.model->status(),
              QStringLiteral("Echtzeit aktiv – Original/Master und Klangregler wirken sofort."));
    EXPECT_GT(f.pull(20), 0.01f);
}

TEST(Playback, StopDuringABuildDropsItsResult) {
    FileFixture f;
    f.panels->answer({sine(f.folder, "Song.wav", "-r 44100 -c 2 -b 16", 1)});
    f.model->importAudio(false);
    ASSERT_TRUE(f.finishJob());
    ASSERT_TRUE(f.model->startingPlayback());
    const auto delivered = f.handOver.delivered();
    f.model->stop();
    EXPECT_FALSE(f.model->startingPlayback());
    ASSERT_TRUE(f.handOver.settle([&] { return f.handOver.delivered() > delivered; }));
    EXPECT_EQ(f.model->playing(), PreviewState::stopped);
    EXPECT_EQ(f.model->status(), QStringLiteral("Wiedergabe gestoppt."));
    f.model->listen(true); // nothing was kept: a new build starts
    EXPECT_TRUE(f.model->startingPlayback());
    ASSERT_TRUE(f.finishBuild());
    EXPECT_EQ(f.model->playing(), PreviewState::master);
}

TEST(Playback, ListeningWithoutMaterialOnlySetsTheError) {
    FileFixture f;
    f.model->listen(true);
    EXPECT_EQ(f.model->error(), QStringLiteral("Bitte zuerst einen Song als Datei laden."));
    f.model->setMode(models::Mode::stems);
    f.model->listen(true);
    EXPECT_EQ(f.model->error(), QStringLiteral("Bitte zuerst Stem-Dateien laden."));
    EXPECT_EQ(f.model->playing(), PreviewState::stopped);
}

// The output's device goes away (its audio server was stopped or killed): the next poll drops
// the preview, whose output is then stopped; playback, when it was heard, stops with the
// output's error. The next listen builds a new preview on a new output and plays.
TEST(Playback, ALostOutputDropsItsPreviewAndTheNextListenBuildsANewOne) {
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "while playing" : "while ready");
        SongFixture f;
        if (playing) {
            f.model->listen(true);
            EXPECT_GT(f.pull(5), 0.01f);
        }
        std::shared_ptr<platform::ManualPullOutput> lostOutput;
        {
            const std::lock_guard lock(f.outputs->mutex);
            lostOutput = f.outputs->made.back();
        }
        lostOutput->loseDevice();
        const QString status = f.model->status();
        f.poll();
        EXPECT_EQ(f.model->playing(), PreviewState::stopped);
        EXPECT_FALSE(f.model->paused());
        if (playing) {
            EXPECT_EQ(f.model->error(), QString::fromUtf8(platform::outputLostError().what()));
            EXPECT_EQ(f.model->status(), QStringLiteral("Wiedergabe gestoppt."));
        } else {
            EXPECT_FALSE(f.model->error()) << "nothing was heard, nothing is reported";
            EXPECT_EQ(f.model->status(), status);
        }
        // The dropped preview's output is stopped on its queue.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (lostOutput->running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_FALSE(lostOutput->running());

        f.model->listen(true);
        EXPECT_TRUE(f.model->startingPlayback()) << "a new preview is built";
        ASSERT_TRUE(f.finishBuild());
        EXPECT_EQ(f.outputCount(), 2u);
        EXPECT_EQ(f.model->playing(), PreviewState::master);
        EXPECT_GT(f.pull(5), 0.01f);
    }
}

TEST(Playback, ResetMetersKeepsPlayingAndThePosition) {
    SongFixture f;
    f.model->listen(true);
    f.pull(40);
    f.poll();
    EXPECT_GT(f.model->readout().snapshot().rms, -100);
    const double position = f.model->position();
    f.model->resetMeters();
    EXPECT_EQ(f.model->readout().snapshot().rms, -180);
    EXPECT_EQ(f.model->playing(), PreviewState::master);
    EXPECT_DOUBLE_EQ(f.model->position(), position);
}

} // namespace
} // namespace kovix::workflow::test
