// A preview played through the real output on a private JACK server (dummy driver, real time). A recording client captures what was played: at the server's rate the offline
// render of the file sample for sample (float end to end), at real-time pace; at another rate a
// tone at its pitch and level without dropouts, and a transport that counts source frames.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "AudioFiles.h"
#include "DeviceStream.h"
#include "FixtureFolder.h"
#include "JackDummyServer.h"
#include "PreviewTestSupport.h"
#include "RealtimePreview.h"
#include "RecordedTone.h"
#include "Session.h"
#include "StemPreview.h"

namespace kovix::test {
namespace {

using audio::RealtimePreview;

bool same(float a, float b) {
    return std::fabs(double(a) - double(b)) < 1e-6; // float end to end: exact but for rounding
}

struct Followed {
    std::size_t matched = 0;   // recorded frames found in the render, in order
    std::size_t stretches = 0; // unbroken pieces of the render
    std::size_t foreign = 0;   // sounding frames found nowhere in the render
};

// Follows the recording through the render; silence (before play, after the end) is skipped.
Followed follow(const JackRecorder& recorder, const Stereo& render) {
    constexpr std::size_t probe = 32; // frames that locate a piece in the render
    const auto& left = recorder.left();
    const auto& right = recorder.right();
    const std::size_t recorded = recorder.frames();
    Followed result;
    std::size_t next = render.frames(); // not following
    for (std::size_t i = 0; i < recorded; ++i) {
        if (next < render.frames() && same(left[i], render.left[next]) &&
            same(right[i], render.right[next])) {
            ++result.matched;
            ++next;
            continue;
        }
        next = render.frames();
        if (left[i] == 0.0f && right[i] == 0.0f) continue;
        for (std::size_t j = 0; i + probe <= recorded && j + probe <= render.frames(); ++j) {
            std::size_t k = 0;
            while (k < probe && same(left[i + k], render.left[j + k]) &&
                   same(right[i + k], render.right[j + k]))
                ++k;
            if (k == probe) {
                next = j;
                break;
            }
        }
        if (next == render.frames()) {
            ++result.foreign;
            continue;
        }
        ++result.stretches;
        ++result.matched;
        ++next;
    }
    return result;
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
    JackRecorder recorder(48000 * 2);
    ASSERT_EQ(recorder.connectFrom(platform::jackClientName), 2);
    preview->apply(session.settings, session.eq, session.sound, session.dynamics, false, true,
                   false);
    preview->play();
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double position = preview->position();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    preview.reset();

    // Real-time pace: the position follows the wall clock, within a JACK period and the
    // output's buffering, unless the server reported late cycles (an overloaded machine).
    EXPECT_NEAR(position, elapsed, recorder.xruns() == 0 ? 0.1 : 0.5);

    // What reached JACK is the render: every sounding stretch of the recording is an unbroken
    // piece of it, and it breaks only where the server reported a late cycle.
    // A late cycle may also leave a half-written buffer behind.
    const Followed followed = follow(recorder, render);
    const std::size_t late = std::size_t(recorder.xruns());
    EXPECT_LE(followed.foreign, late * 2 * 256) << "not the render; late cycles: " << late;
    EXPECT_GT(followed.matched, std::size_t(0.5 * 48000));
    EXPECT_LE(followed.stretches, 1u + 2u * late);
}

// Waits until a playing preview has read `seconds` of its source. The server's cycles drive the
// position, so this holds on a loaded machine where a JACK dummy server falls behind the wall
// clock, which a fixed sleep would take for lost audio.
template <class Preview>
void playUntil(const Preview& preview, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (preview.position() < seconds && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(preview.position(), seconds) << "the preview stalled";
    // What the output still holds reaches the server within a few periods.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// What the server played of a bypassed tone song, against the song itself: its pitch, its level,
// and no dropout (no step beyond the tone's own, no gap between zero crossings).
void expectTheTone(const JackRecorder& recorder, const RecordedTone& source, double seconds) {
    const RecordedTone played = measureTone(recorder.left(), recorder.frames(), 48000, 4800);
    const std::size_t late = std::size_t(recorder.xruns());
    EXPECT_GT(played.frames, std::size_t((seconds - 0.5) * 48000));
    EXPECT_NEAR(played.frequency, 1000, 0.5);
    EXPECT_NEAR(played.levelDb, source.levelDb, 0.1);
    if (late == 0) {
        EXPECT_LE(played.largestStep, played.expectedStep * 1.02) << "a dropout";
        EXPECT_LE(played.longestHalfPeriod, 24 * 1.02) << "a gap";
    }
}

TEST_F(PreviewOnJack, SongsAtOtherRatesPlayAtTheirPitchAndLevelWithoutDropouts) {
    constexpr double seconds = 10;
    for (const int rate : {44100, 96000}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz song on a 48 kHz server");
        const auto song = folder / ("song-" + std::to_string(rate) + ".wav");
        soxSynth(song, "-r " + std::to_string(rate) + " -c 2 -b 24", "10.6 sine 1000 gain -6");
        const Stereo decoded = readFile(song);
        const RecordedTone source = measureTone(decoded.left, decoded.frames(), rate, rate / 10);

        auto preview = make(song);
        ASSERT_TRUE(preview);
        JackRecorder recorder(std::size_t(48000 * (seconds + 5)));
        ASSERT_EQ(recorder.connectFrom(platform::jackClientName), 2);
        const models::Session session;
        preview->apply(session.settings, session.eq, session.sound, session.dynamics, false, false,
                       false); // bypassed: the source itself
        preview->play();
        playUntil(*preview, seconds);
        preview.reset();
        ASSERT_TRUE(output->waitUntilStopped());
        output.reset();
        expectTheTone(recorder, source, seconds);
    }
}

TEST_F(PreviewOnJack, AStemPreviewAtAnotherRatePlaysTheSum) {
    // Two stems of one tone: the sum on the server must be what the same preview gives at the
    // song's own rate through a manual output (no conversion).
    constexpr double seconds = 10;
    models::Session session;
    session.mode = models::Mode::stems;
    models::AudioAssets assets;
    for (const char* name : {"a.wav", "b.wav"}) {
        soxSynth(folder / name, "-r 44100 -c 2 -b 24", "10.6 sine 1000 gain -14");
        session.stems.emplace_back(name, name);
        assets[session.stems.back().id] = std::make_shared<models::AudioAsset>(folder / name);
    }
    const auto build = [&](platform::AudioOutputFactory factory) {
        return built<audio::StemPreview>(main,
                                         [&](audio::StemPreview::Completion done) {
                                             audio::StemPreview::create(
                                                 session, assets, false, std::move(done),
                                                 environment(main, std::move(factory)));
                                         })
            .get();
    };
    ManualOutputs manual;
    auto reference = build(manual.factory());
    reference->play();
    const Stereo pulled = pullFrames(*manual.made.back(), 44100);
    const RecordedTone source = measureTone(pulled.left, pulled.frames(), 44100, 4410);
    reference.reset();

    auto preview = build([this] {
        output = std::make_shared<WatchedOutput>();
        return output;
    });
    JackRecorder recorder(std::size_t(48000 * (seconds + 5)));
    ASSERT_EQ(recorder.connectFrom(platform::jackClientName), 2);
    preview->play();
    playUntil(*preview, seconds);
    preview.reset();
    expectTheTone(recorder, source, seconds);
}

TEST_F(PreviewOnJack, TheTransportCountsSourceFramesWhileConverting) {
    const auto song = folder / "short.wav";
    soxSynth(song, "-r 44100 -c 2 -b 16", "0.8 sine 440 gain -12");
    auto preview = make(song);
    ASSERT_TRUE(preview);

    // What the position must read after each step, in seconds of the 44.1 kHz source.
    enum class Position {
        playedFromStart, // what the server has played since the step
        playedOn,        // where the step left it, plus what the server has played since
        unchanged,       // where the step left it
        start,           // 0
        end,             // the duration: the last source frame
    };
    struct Step {
        const char* name;
        void (RealtimePreview::*action)();
        int state; // after the step; KMEnded: wait until the song has ended
        Position position;
    };
    const Step steps[] = {
        {"play", &RealtimePreview::play, KMPlaying, Position::playedFromStart},
        {"pause", &RealtimePreview::pause, KMPaused, Position::unchanged},
        {"resume", &RealtimePreview::play, KMPlaying, Position::playedOn},
        {"stop", &RealtimePreview::stop, KMStopped, Position::start},
        {"play to the end", &RealtimePreview::play, KMEnded, Position::end},
        {"play again", &RealtimePreview::play, KMPlaying, Position::playedFromStart},
    };
    // The server's own clock: a client counting the frames of every cycle. Both clients run in
    // each cycle, so a loaded machine whose server falls behind the wall clock slows both alike.
    JackRecorder server(48000 * 30);
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ((*preview).*step.action)();
        const std::size_t acted = server.frames();
        const double left = preview->position();
        if (step.state == KMEnded)
            ASSERT_TRUE(waitFor([&] { return preview->isEnded(); }));
        else
            ASSERT_TRUE(waitFor([&] { return server.frames() >= acted + 12000; })); // 0.25 s
        const double position = preview->position();
        // Reading the two clocks one after the other may straddle a cycle (5.3 ms) at either end.
        const double elapsed = double(server.frames() - acted) / 48000;
        const int state = preview->isPlaying()  ? KMPlaying
                          : preview->isPaused() ? KMPaused
                          : preview->isEnded()  ? KMEnded
                                                : KMStopped;
        EXPECT_EQ(state, step.state);
        switch (step.position) {
            case Position::playedFromStart:
                EXPECT_NEAR(position, elapsed, 0.02);
                break;
            case Position::playedOn:
                EXPECT_NEAR(position - left, elapsed, 0.02);
                break;
            case Position::unchanged:
                EXPECT_EQ(position, left);
                break;
            case Position::start:
                EXPECT_EQ(position, 0.0);
                break;
            case Position::end:
                EXPECT_EQ(position, preview->duration());
                break;
        }
    }
}

} // namespace
} // namespace kovix::test
