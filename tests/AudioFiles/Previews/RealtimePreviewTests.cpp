// The single-file preview through the manual-pull output, against the offline render of the
// same file (AudioFiles::renderFloat, written and read back as a file): the preview must play
// exactly that render, delayed by the kernel's look-ahead.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "AudioFiles.h"
#include "FixtureFolder.h"
#include "MasterError.h"
#include "PreviewErrors.h"
#include "PreviewTestSupport.h"
#include "RealtimePreview.h"
#include "Session.h"

namespace kovix::test {
namespace {

using audio::RealtimePreview;
using models::MasterError;

// The rate of the synthesized song; the preview's and the output's sample rates are both checked
// against it.
constexpr double kRate = 44100;
// 0.5 s at 44100 Hz, the length of the song made in SetUp and of its offline render.
constexpr std::size_t kFrames = 22050;
// 44100 × 0.005 = 220.5, truncated to 220 frames: the delay the tests expect between the source or
// render and what the output plays.
const std::uint32_t kLatency = std::uint32_t(kRate * 0.005);

class RealtimePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        soxSynth(song, "-r 44100 -c 2 -b 24", "0.5 sine 440 pinknoise gain -6");
    }

    std::shared_ptr<RealtimePreview> make(const std::filesystem::path& source) {
        auto result = built<RealtimePreview>(main, [&](RealtimePreview::Completion done) {
            RealtimePreview::create(source, std::move(done), environment(main, outputs.factory()));
        });
        return result.get();
    }

    // Forwards the session's four setting groups with the mono and master flags; the last argument
    // is always false here.
    void applySession(RealtimePreview& preview, const models::Session& session, bool mono = false,
                      bool master = true) {
        preview.apply(session.settings, session.eq, session.sound, session.dynamics, mono, master,
                      false);
    }

    // The output of the most recent make(); it needs at least one output to have been made.
    platform::ManualPullOutput& output() { return *outputs.made.back(); }

    FixtureFolder folder;
    const std::filesystem::path song = folder / "song.wav";
    MainThreadStandIn main;
    ManualOutputs outputs;
};

TEST_F(RealtimePreviewTest, DefaultSessionPlaysTheOfflineRenderShiftedByTheLatency) {
    const models::Session session;
    // The progress callback is ignored; the render is read back from the written file, as the
    // preview plays the file.
    audio::AudioFiles::renderFloat(song, folder / "render.wav", session.settings, session.eq,
                                   session.sound, session.dynamics, [](double) {});
    const Stereo render = readFile(folder / "render.wav");
    ASSERT_EQ(render.frames(), kFrames);

    auto preview = make(song);
    EXPECT_EQ(preview->sampleRate(), kRate);
    EXPECT_DOUBLE_EQ(preview->duration(), 0.5);
    EXPECT_EQ(output().sampleRate(), kRate);
    applySession(*preview, session);
    preview->play();
    // 22050 + 220 + 2048 = 24318 frames: the render after its delay, plus slack so the preview
    // reaches its end before the checks.
    const Stereo played = pullFrames(output(), kFrames + kLatency + 2048);

    double worst = 0;
    // The first 220 frames must be silence; they count towards the same worst deviation as the
    // comparison below.
    for (std::size_t i = 0; i < kLatency; ++i)
        worst = std::max(
            {worst, std::fabs(double(played.left[i])), std::fabs(double(played.right[i]))});
    // Played frame i + 220 corresponds to rendered frame i.
    for (std::size_t i = 0; i < kFrames; ++i) {
        worst = std::max(worst, std::fabs(double(played.left[i + kLatency]) - render.left[i]));
        worst = std::max(worst, std::fabs(double(played.right[i + kLatency]) - render.right[i]));
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_TRUE(preview->isEnded());
    EXPECT_DOUBLE_EQ(preview->position(), 0.5);
}

TEST_F(RealtimePreviewTest, SilentWhileStoppedPausedOrEndedAndPlayAfterTheEndRestarts) {
    auto preview = make(song);
    // Filled with 1.0, so a pull that left the buffers untouched would fail the zeros check.
    std::vector<float> left(512, 1.0f), right(512, 1.0f);
    const auto isSilentCycle = [&] {
        const auto cycle = output().pull(left.data(), right.data(), 512);
        const bool zeros = std::all_of(left.begin(), left.end(), [](float v) { return v == 0; }) &&
                           std::all_of(right.begin(), right.end(), [](float v) { return v == 0; });
        // Silence needs all three: the callback ran, it set the silence flag, and it wrote zeros.
        return cycle.rendered && cycle.silence && zeros;
    };
    EXPECT_TRUE(isSilentCycle()) << "a new preview stands stopped";
    EXPECT_FALSE(preview->isPlaying());
    EXPECT_EQ(preview->position(), 0);

    preview->play();
    // Kept so the replay after the end can be compared with it sample for sample.
    const Stereo first = pullFrames(output(), 4096);
    EXPECT_TRUE(preview->isPlaying());
    preview->pause();
    EXPECT_TRUE(preview->isPaused());
    EXPECT_TRUE(isSilentCycle()) << "paused";

    preview->play();
    // Play to the end: the cycle that reaches it is not flagged silent, the next ones are.
    std::size_t rendered = 4096;
    bool lastFlag = true;
    // The bound of twice the file's length stops the loop if the preview never ends.
    while (!preview->isEnded() && rendered < kFrames * 2) {
        // Ends holding the flag of the cycle after which the preview reported its end.
        lastFlag = output().pull(left.data(), right.data(), 512).silence;
        rendered += 512;
    }
    ASSERT_TRUE(preview->isEnded());
    EXPECT_FALSE(lastFlag);
    EXPECT_TRUE(isSilentCycle()) << "ended";

    preview->play(); // from the end: again from the beginning
    const Stereo again = pullFrames(output(), 4096);
    // 4096 frames after a restart from zero, so the position is 4096 / 44100 s.
    EXPECT_DOUBLE_EQ(preview->position(), 4096 / kRate);
    EXPECT_EQ(again.left, first.left);
    EXPECT_EQ(again.right, first.right);

    preview->stop();
    EXPECT_EQ(preview->position(), 0);
    EXPECT_TRUE(isSilentCycle()) << "stopped";
}

TEST_F(RealtimePreviewTest, SettingsPushedWhilePlayingTakeEffect) {
    // Read straight from the file, unprocessed, to compare with the bypassed output.
    const Stereo source = readFile(song);
    auto preview = make(song);
    const models::Session session;
    applySession(*preview, session);
    preview->play();
    pullFrames(output(), 2048);

    // Unprocessed (master off): after the bypass glide the output is the source, delayed.
    applySession(*preview, session, false, false);
    // Discarded: time for the bypass glide to finish.
    pullFrames(output(), 8192);
    // 10240 frames have been pulled, so unprocessed frame i is played frame 10240 + i, which is
    // source frame 10020 + i after the 220-frame delay.
    const std::size_t at = 2048 + 8192;
    const Stereo unprocessed = pullFrames(output(), 4096);
    double worst = 0;
    for (std::size_t i = 0; i < 4096; ++i) {
        worst = std::max(worst,
                         std::fabs(double(unprocessed.left[i]) - source.left[at + i - kLatency]));
        worst = std::max(worst,
                         std::fabs(double(unprocessed.right[i]) - source.right[at + i - kLatency]));
    }
    EXPECT_LT(worst, 1e-4);

    // Mono monitoring: both sides carry the same signal.
    applySession(*preview, session, true, true);
    pullFrames(output(), 8192);
    // Pulled after another 8192 frames, so the switch to mono has settled.
    const Stereo mono = pullFrames(output(), 2048);
    EXPECT_EQ(mono.left, mono.right);
}

TEST_F(RealtimePreviewTest, MonoFilePlaysTheSameSamplesOnBothSides) {
    // 0.2 s is 8820 frames, so the 8192 frames pulled below all lie within the file.
    soxSynth(folder / "mono.wav", "-r 44100 -c 1 -b 16", "0.2 pinknoise gain -6");
    auto preview = make(folder / "mono.wav");
    applySession(*preview, models::Session{});
    preview->play();
    const Stereo played = pullFrames(output(), 8192);
    EXPECT_EQ(played.left, played.right);
    // Left and right being equal would also hold for silence; this shows the file's samples
    // actually play.
    EXPECT_GT(*std::max_element(played.left.begin(), played.left.end()), 0.01f);
}

TEST_F(RealtimePreviewTest, WrongBufferListIsRefusedWithoutTouchingTheFlag) {
    auto preview = make(song);
    std::vector<float> only(256);
    float* const one[1] = {only.data()};
    // A single buffer instead of the two the stereo output needs: refused with the format status,
    // and the silence flag stays false.
    const auto cycle = output().pull(one, 1, 256);
    EXPECT_EQ(cycle.status, audio::unsupportedFormatStatus);
    EXPECT_FALSE(cycle.silence);
    // Two pointers, but one of them null, is refused in the same way.
    float* const missing[2] = {only.data(), nullptr};
    EXPECT_EQ(output().pull(missing, 2, 256).status, audio::unsupportedFormatStatus);
}

// Ending a preview while its output is being pulled on another thread: the pulls see silence
// or stop reaching the callback, the output is stopped on the playback queue, and the player
// dies only after the output let the callback go. Runs under ThreadSanitizer in CI.
TEST_F(RealtimePreviewTest, DropWhilePullingConcurrency) {
    auto preview = make(song);
    // A reference of its own keeps the output alive after the preview is dropped, so the audio
    // thread can go on pulling it.
    auto pulled = outputs.made.back();
    applySession(*preview, models::Session{});
    preview->play();
    std::atomic<bool> pulling{true};
    std::atomic<int> cycles{0};
    std::thread audioThread([&] {
        std::vector<float> left(256), right(256);
        while (pulling.load()) {
            pulled->pull(left.data(), right.data(), 256);
            cycles.fetch_add(1);
        }
    });
    while (cycles.load() < 20) std::this_thread::yield();
    preview.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Stopping happens on the playback queue, not inside reset(), so the test polls for up to 10
    // s.
    while (pulled->running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(pulled->running()) << "the output was not stopped on the playback queue";
    const int afterStop = cycles.load();
    while (cycles.load() < afterStop + 20) std::this_thread::yield();
    pulling = false;
    audioThread.join();
}

// Writes a 16-bit mono WAV header that states `frames` frames and makes the file that long
// without writing the data (a sparse file of zeros, which is 16-bit silence).
void sparseWav(const std::filesystem::path& file, std::uint32_t frames) {
    // Two bytes per 16-bit mono frame; for 67,108,865 frames that is 134,217,730 bytes, which
    // still fits 32 bits.
    const std::uint32_t dataBytes = frames * 2;
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // A 44-byte header: RIFF size 36 + data, a 16-byte fmt chunk for PCM, one channel at 8000 Hz,
    // 16000 bytes per second, 2-byte frames of 16 bits, then the data chunk's size.
    std::string header = "RIFF" + le32(36 + dataBytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                         le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(dataBytes);
    {
        std::ofstream out(file, std::ios::binary);
        out << header;
    }
    // Extends the file to its declared size without writing the data.
    std::filesystem::resize_file(file, header.size() + dataBytes);
}

TEST_F(RealtimePreviewTest, FilesThePreviewCannotHoldAreRefused) {
    sparseWav(folder / "empty.wav", 0);
    // One frame more than 2^26; the empty file and this long one are expected to fail with the
    // same cache error.
    sparseWav(folder / "long.wav", 67'108'865);
    // Six channels, which the preview refuses as unsupported.
    soxSynth(folder / "six.wav", "-r 44100 -c 6 -b 16", "0.1 sine 440");

    const auto errorOf = [&](const std::string& name) {
        return built<RealtimePreview>(main,
                                      [&](RealtimePreview::Completion done) {
                                          RealtimePreview::create(
                                              folder / name, std::move(done),
                                              environment(main, outputs.factory()));
                                      })
            .error();
    };
    for (const char* name : {"empty.wav", "long.wav"}) {
        try {
            std::rethrow_exception(errorOf(name));
        } catch (const audio::DomainError& error) {
            EXPECT_EQ(error.domain(), "KOVIXMaster.Cache") << name;
            EXPECT_EQ(error.code(), 1) << name;
            EXPECT_NE(std::string(error.what()).find("512 MB"), std::string::npos);
        } catch (...) {
            ADD_FAILURE() << name << ": not the cache error";
        }
    }
    try {
        std::rethrow_exception(errorOf("six.wav"));
    } catch (const MasterError& error) {
        EXPECT_EQ(error.kind(), MasterError::Kind::unsupported);
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    // Each failure comes before the factory is called, so none of the three files made an output.
    EXPECT_TRUE(outputs.made.empty()) << "no output is made for a file that fails";
}

} // namespace
} // namespace kovix::test
