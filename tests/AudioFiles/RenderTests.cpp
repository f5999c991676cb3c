// renderFloat: a bypassed chain reproduces the source sample for sample (read back by libsndfile),
// mono as two equal channels, at lengths around the block size and the kernel's look-ahead; the
// measurement taken while rendering equals a measurement of the written file; the destination is
// replaced or created only when complete, and nothing temporary remains.

#include "AudioFiles.h"
#include "ChainRender.h"
#include "Faults.h"
#include "FixtureFolder.h"
#include "MasterError.h"
#include "Session.h"

#include <gtest/gtest.h>

namespace kovix::test {
namespace {

namespace AudioFiles = audio::AudioFiles;

// Progress is discarded. The default AudioIO means real readers and writers are used unless a test
// passes others.
void renderWith(const models::Session& session, const std::filesystem::path& source,
                const std::filesystem::path& destination, const audio::AudioIO& io = {}) {
    AudioFiles::renderFloat(
        source, destination, session.settings, session.eq, session.sound, session.dynamics,
        [](double) {}, io);
}

// 44.1 kHz: the look-ahead is 220 frames; blocks are 8,192.
class BypassLength : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(BypassLength, ReproducesTheSourceSampleForSample) {
    const auto [frames, channels] = GetParam();
    FixtureFolder folder;
    const auto source = folder / "source.wav";
    const auto render = folder / "render.wav";
    // The "s" suffix makes sox count samples, so the source has exactly `frames` frames.
    soxSynth(source, "-r 44100 -c " + std::to_string(channels) + " -b 24",
             std::to_string(frames) + "s pinknoise");
    models::Session session;
    session.settings.bypass = 1;
    renderWith(session, source, render);

    const auto in = sndfileSamples(source);
    const auto out = sndfileSamples(render);
    ASSERT_EQ(in.samples.size(), std::size_t(frames * channels));
    ASSERT_EQ(out.channels, 2);
    // The output has the source's frame count, with no padding or trimming from the look-ahead.
    ASSERT_EQ(out.samples.size(), std::size_t(frames) * 2) << "the source's length";
    std::size_t differing = 0;
    // A mono sample is compared with both output sides. For example, mono frame 5 checks out[10]
    // and out[11] against in[5], while a stereo side checks against its own channel.
    for (int i = 0; i < frames; ++i)
        for (int side = 0; side < 2; ++side)
            differing += out.samples[std::size_t(2 * i + side)] !=
                         in.samples[std::size_t(channels * i + (channels == 2 ? side : 0))];
    EXPECT_EQ(differing, 0u);
    // Only the two files remain, so no temporary file is left after a successful render.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"render.wav", "source.wav"}));
}

// The lengths sit around the 220-frame look-ahead and the 8192-frame block. 8412 is one block plus
// the look-ahead.
INSTANTIATE_TEST_SUITE_P(Lengths, BypassLength,
                         testing::Combine(testing::Values(1, 219, 220, 221, 8191, 8192, 8193, 8412,
                                                          20000),
                                          testing::Values(1, 2)),
                         [](const auto& info) {
                             // Names read like "8193FramesStereo".
                             return std::to_string(std::get<0>(info.param)) + "Frames" +
                                    (std::get<1>(info.param) == 1 ? "Mono" : "Stereo");
                         });

// The export measures each pass while writing it; it must read as the file itself would.
TEST(Render, MeasuringWhileWritingEqualsMeasuringTheFile) {
    FixtureFolder folder;
    const auto source = folder / "song.wav";
    soxSynth(source, "-r 48000 -c 2 -b 24", "3 pinknoise gain -3");
    models::Session session;
    session.settings.makeup = 6;
    session.settings.ratio = 3;
    auto reader = AudioFiles::open(source);
    KMAnalyzer* analyzer = KMAnalyzerCreate(48000);
    // The analyzer is filled during the same pass that writes pass.wav, and that file is then
    // analyzed again for comparison.
    audio::renderThroughChain(
        *reader, source, folder / "pass.wav", folder / "pass.wav",
        {session.settings, session.eq, session.sound, session.dynamics}, [](double) {}, {},
        analyzer);
    const auto whileWriting = models::Profile::fromAnalysis("pass.wav", KMAnalyzerResult(analyzer));
    // The analyzer is destroyed only after its result has been copied into the profile.
    KMAnalyzerDestroy(analyzer);
    EXPECT_EQ(whileWriting, AudioFiles::analyze(folder / "pass.wav", [](double) {}));
}

TEST(Render, ReplacesAnExistingDestinationAndCreatesAMissingOne) {
    FixtureFolder folder;
    const auto source = folder / "song.wav";
    soxSynth(source, "-r 44100 -c 2 -b 16", "1 sine 440");
    std::ofstream(folder / "existing.wav") << "old content";
    models::Session session;
    std::vector<double> fractions;
    AudioFiles::renderFloat(source, folder / "existing.wav", session.settings, session.eq,
                            session.sound, session.dynamics,
                            [&](double f) { fractions.push_back(f); });
    renderWith(session, source, folder / "new.wav");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"existing.wav", "new.wav", "song.wav"}));
    // The replaced file is byte-identical to a newly created one, so nothing of the old content
    // survives.
    EXPECT_EQ(fileBytes(folder / "existing.wav"), fileBytes(folder / "new.wav"));
    EXPECT_EQ(AudioFiles::open(folder / "new.wav")->lengthFrames(), 44100);
    // Progress after each of the six blocks, never for the flush.
    EXPECT_EQ(fractions.size(), 6u);
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST(Render, ASourceWithoutFramesGivesAFileWithoutFrames) {
    FixtureFolder folder;
    const auto source = folder / "empty.wav";
    // The source is closed without any frames written, giving a valid mono 16-bit file of length
    // 0.
    platform::createWavWriter(source, {44100, 1, 16, false})->close();
    renderWith(models::Session{}, source, folder / "render.wav");
    const auto render = AudioFiles::open(folder / "render.wav");
    EXPECT_EQ(render->lengthFrames(), 0);
    // A render is stereo even when the source is mono and empty.
    EXPECT_EQ(render->channelCount(), 2u);
}

TEST(Render, AWriterFailingMidFileLeavesTheDestinationAndNoTemporary) {
    FixtureFolder folder;
    const auto source = folder / "song.wav";
    soxSynth(source, "-r 44100 -c 2 -b 16", "1 sine 440");
    std::ofstream(folder / "existing.wav") << "old content";
    audio::AudioIO io;
    io.createWriter = [](const std::filesystem::path& path, const platform::WavFormat& format,
                         const std::filesystem::path& shownAs) {
        return std::unique_ptr<platform::WavWriter>(
            std::make_unique<FailingWriter>(path, format, shownAs, 2));
    };
    // The writer's failure must surface as a DomainError from the render.
    EXPECT_THROW(renderWith(models::Session{}, source, folder / "existing.wav", io),
                 audio::DomainError);
    // The destination keeps its old bytes, and no temporary file is left beside it.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"existing.wav", "song.wav"}));
    const auto bytes = fileBytes(folder / "existing.wav");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old content");
}

} // namespace
} // namespace kovix::test
