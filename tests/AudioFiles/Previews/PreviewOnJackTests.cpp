// A preview played through the real output: PortAudio on a private JACK server (dummy driver,
// real time). A recording client captures what was played, which must be the offline render of
// the file sample for sample (float end to end), at real-time pace.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "AudioFiles.h"
#include "AudioOutputError.h"
#include "FixtureFolder.h"
#include "JackDummyServer.h"
#include "PreviewTestSupport.h"
#include "RealtimePreview.h"
#include "Session.h"

namespace kovix::test {
namespace {

using audio::RealtimePreview;

std::size_t firstSound(const std::vector<float>& left, const std::vector<float>& right,
                       std::size_t end) {
    std::size_t i = 0;
    while (i < end && left[i] == 0.0f && right[i] == 0.0f) ++i;
    return i;
}

class PreviewOnJack : public ::testing::Test {
protected:
    std::shared_ptr<RealtimePreview> make(const std::filesystem::path& source,
                                          std::exception_ptr* error = nullptr) {
        auto result = built<RealtimePreview>(main, [&](RealtimePreview::Completion done) {
            RealtimePreview::create(source, std::move(done), environment(main, [this] {
                output = std::make_shared<WatchedOutput>();
                return output;
            }));
        });
        if (error != nullptr) *error = result.error();
        return result.error() ? nullptr : result.get();
    }

    ~PreviewOnJack() override {
        if (output) {
            EXPECT_TRUE(output->waitUntilStopped()) << "the output was never stopped";
        }
    }

    JackDummyServer server{48000, 256};
    std::shared_ptr<WatchedOutput> output;
    FixtureFolder folder;
    MainThreadStandIn main;
};

TEST_F(PreviewOnJack, PlaysTheRenderInRealTime) {
    const auto song = folder / "song.wav";
    soxSynth(song, "-r 48000 -c 2 -b 24", "3 sine 440 pinknoise gain -6");
    const models::Session session;
    audio::AudioFiles::renderFloat(song, folder / "render.wav", session.settings, session.eq,
                                   session.sound, session.dynamics, [](double) {});
    const Stereo render = readFile(folder / "render.wav");

    auto preview = make(song);
    ASSERT_TRUE(preview);
    JackRecorder recorder(48000 * 3);
    ASSERT_EQ(recorder.connectFrom("PortAudio"), 2);
    preview->apply(session.settings, session.eq, session.sound, session.dynamics, false, true,
                   false);
    preview->play();
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double position = preview->position();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    preview.reset();

    // Real-time pace: the position follows the wall clock (one JACK period of slack and the
    // output's buffering).
    EXPECT_NEAR(position, elapsed, 0.1);

    // What reached JACK is the render, from the first sound on.
    const std::size_t recorded = recorder.frames();
    const std::size_t start = firstSound(recorder.left(), recorder.right(), recorded);
    const std::size_t expectedStart = firstSound(render.left, render.right, render.frames());
    ASSERT_LT(start, recorded);
    std::size_t checked = 0;
    double worst = 0;
    for (std::size_t i = 0; start + i < recorded && expectedStart + i < render.frames(); ++i) {
        if (double(i) > 0.9 * 48000) break; // well inside what played before the drop
        const double difference =
            std::max(std::fabs(double(recorder.left()[start + i]) - render.left[expectedStart + i]),
                     std::fabs(double(recorder.right()[start + i]) - render.right[expectedStart + i]));
        if (difference > 1e-6 && recorder.xruns() > 0) break; // skipped at a late cycle
        worst = std::max(worst, difference);
        ++checked;
    }
    // A late cycle on an overloaded machine may skip audio; up to there it must still match.
    const std::size_t least = recorder.xruns() == 0 ? std::size_t(0.8 * 48000) : 4800;
    EXPECT_GE(checked, least);
    EXPECT_LT(worst, 1e-6);
}

TEST_F(PreviewOnJack, FileAtARateNoDeviceRunsFailsClearly) {
    const auto song = folder / "song.wav";
    soxSynth(song, "-r 44100 -c 2 -b 16", "0.2 sine 440");
    std::exception_ptr error;
    EXPECT_FALSE(make(song, &error));
    try {
        std::rethrow_exception(error);
    } catch (const platform::AudioOutputError& failure) {
        EXPECT_NE(std::string(failure.what()).find("44100 Hz"), std::string::npos);
    } catch (...) {
        ADD_FAILURE() << "not the output's error";
    }
}

} // namespace
} // namespace kovix::test
