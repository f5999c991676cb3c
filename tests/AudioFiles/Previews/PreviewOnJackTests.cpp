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

TEST_F(PreviewOnJack, FileAtARateNoDeviceRunsFailsClearly) {
    const auto song = folder / "song.wav";
    soxSynth(song, "-r 44100 -c 2 -b 16", "0.2 sine 440");
    std::exception_ptr error;
    EXPECT_FALSE(make(song, &error));
    try {
        std::rethrow_exception(error);
    } catch (const platform::DomainError& failure) {
        EXPECT_EQ(failure.domain(), "PortAudio");
        EXPECT_NE(std::string(failure.what()).find("44100 Hz"), std::string::npos);
    } catch (...) {
        ADD_FAILURE() << "not the output's error";
    }
}

} // namespace
} // namespace kovix::test
