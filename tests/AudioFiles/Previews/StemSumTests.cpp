// The offline stem sum and the stem-mode export and analysis built on it.

#include <gtest/gtest.h>

#include <cmath>

#include "AudioFiles.h"
#include "FixtureFolder.h"
#include "MasterError.h"
#include "PreviewTestSupport.h"
#include "Session.h"
#include "StemAudioCache.h"
#include "StemSum.h"
#include "WavWriter.h"

namespace kovix::test {
namespace {

using audio::StemAudioCache;
using models::MasterError;

// The file is 32-bit float, so impulse heights such as 0.5 are read back exactly. close() finishes
// the file before anything reads it.
void writeFloatWav(const std::filesystem::path& file, const Stereo& audio, double rate = 48000) {
    auto writer = platform::createWavWriter(
        file, {.sampleRate = rate, .channelCount = 2, .bits = 32, .isFloat = true});
    const float* channels[2] = {audio.left.data(), audio.right.data()};
    writer->write(channels, std::uint32_t(audio.frames()));
    writer->close();
}

// Both channels hold a single sample at frame 0. A height of 0 gives silence of the given length.
Stereo impulse(std::size_t frames, float height) {
    Stereo audio{std::vector<float>(frames), std::vector<float>(frames)};
    audio.left[0] = audio.right[0] = height;
    return audio;
}

bool reaches(const std::vector<double>& progress, double value) {
    // Progress fractions are computed doubles, so they are matched within 1e-12 rather than
    // exactly.
    return std::any_of(progress.begin(), progress.end(),
                       [&](double p) { return std::fabs(p - value) < 1e-12; });
}

class StemSumTest : public ::testing::Test {
protected:
    models::Session session() const {
        models::Session result;
        result.mode = models::Mode::stems;
        return result;
    }

    // The track keeps only the file name. The full path lives in the asset under the track's id,
    // and that asset is what the cache reads.
    void addStem(models::Session& session, const std::filesystem::path& file) {
        session.stems.emplace_back(file.stem().string(), file.filename().string());
        assets[session.stems.back().id] = std::make_shared<models::AudioAsset>(file);
    }

    Stereo sumOf(const models::Session& session) {
        StemAudioCache cache(session.stems, assets);
        // The counter gives each sum its own file, so several sums in one test do not overwrite
        // each other.
        const auto file = folder / ("sum-" + std::to_string(sums++) + ".wav");
        cache.renderSum(file, session, [](double) {});
        return readFile(file);
    }

    FixtureFolder folder;
    // The test ExportAndAnalysisOfTheSum expects this folder to be empty after an export.
    const PrivateTemporaryFolder temporary{folder / "tmp"};
    models::AudioAssets assets;
    int sums = 0;
};

TEST_F(StemSumTest, LastsAsLongAsTheLongestStemAndStartsAtItsFirstFrame) {
    // 300 frames fit within one block and 20000 frames cross block boundaries, while the click
    // stays 100 frames long. The sum must last as long as the silent stem.
    for (const std::size_t longest : {300u, 20000u}) { // within one block, and across blocks
        writeFloatWav(folder / "click.wav", impulse(100, 0.5f));
        writeFloatWav(folder / "quiet.wav", impulse(longest, 0.0f));
        auto stems = session();
        addStem(stems, folder / "click.wav");
        addStem(stems, folder / "quiet.wav");
        const Stereo sum = sumOf(stems);
        ASSERT_EQ(sum.frames(), longest);
        const auto loudest =
            std::max_element(sum.left.begin(), sum.left.end(),
                             [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_EQ(loudest - sum.left.begin(), 0) << "the impulse stays at frame 0";
        EXPECT_NEAR(sum.left[0], 0.5f, 0.01f);
        // The next iteration rewrites the same files under new track ids, so the old ids' assets
        // are dropped.
        assets.clear();
    }
}

TEST_F(StemSumTest, StemChainsWorkAndTheMasterChainIsBypassed) {
    soxSynth(folder / "tone.wav", "-r 48000 -c 2 -b 24", "0.5 sine 500 gain -20");
    auto plain = session();
    addStem(plain, folder / "tone.wav");
    const Stereo reference = sumOf(plain);

    // Copies keep the stem's id, so the asset registered for plain still serves every variant.
    auto louderStem = plain;
    louderStem.stems[0].settings.input = 6;
    auto louderMaster = plain;
    louderMaster.settings.input = 12;
    louderMaster.settings.ceiling = -6;
    louderMaster.eq[0].gain = 12;

    double stemGain = 0;
    const Stereo louder = sumOf(louderStem);
    // The peak is taken from frame 1000 on, past the tone's start. The 0.5 s tone is 24000 frames,
    // so frame 20000 is still inside it.
    for (std::size_t i = 1000; i < 20000; ++i)
        stemGain = std::max(stemGain, double(std::fabs(louder.left[i])));
    double referencePeak = 0;
    for (std::size_t i = 1000; i < 20000; ++i)
        referencePeak = std::max(referencePeak, double(std::fabs(reference.left[i])));
    EXPECT_NEAR(20 * std::log10(stemGain / referencePeak), 6.0, 0.05) << "the stem's own chain";

    const Stereo master = sumOf(louderMaster);
    // Exact sample equality despite large input, ceiling and EQ changes shows that the master
    // chain has no effect on the stem sum.
    EXPECT_EQ(master.left, reference.left) << "the master chain is bypassed";
    EXPECT_EQ(master.right, reference.right);
}

TEST_F(StemSumTest, ExportOntoAStemFileIsRefusedAndLeavesItUntouched) {
    soxSynth(folder / "drums.wav", "-r 48000 -c 2 -b 16", "0.5 pinknoise gain -12");
    std::filesystem::create_symlink(folder / "drums.wav", folder / "link.wav");
    auto stems = session();
    addStem(stems, folder / "drums.wav");
    const auto before = fileBytes(folder / "drums.wav");
    // These are three spellings of the same file: direct, with a "." component, and through the
    // symlink. Each one must be recognised as a stem file.
    for (const auto& destination :
         {folder / "drums.wav", folder.path() / "." / "drums.wav", folder / "link.wav"}) {
        try {
            audio::AudioFiles::exportStems(stems, assets, destination, [](double) {});
            ADD_FAILURE() << destination;
        } catch (const MasterError& error) {
            EXPECT_EQ(error.kind(), MasterError::Kind::sameFile) << destination;
        }
    }
    EXPECT_EQ(fileBytes(folder / "drums.wav"), before);
}

TEST_F(StemSumTest, ExportAndAnalysisOfTheSum) {
    soxSynth(folder / "bass.wav", "-r 48000 -c 2 -b 16", "2 sine 80 gain -14");
    soxSynth(folder / "keys.wav", "-r 48000 -c 1 -b 16", "1.5 pinknoise gain -18");
    auto stems = session();
    addStem(stems, folder / "bass.wav");
    addStem(stems, folder / "keys.wav");

    std::vector<double> progress;
    const auto profile =
        audio::AudioFiles::analyzeStems(stems, assets, [&](double p) { progress.push_back(p); });
    EXPECT_EQ(profile.name, "Stem-Summe");
    // The analysis lasts as long as the 2 s bass, not the 1.5 s keys.
    EXPECT_NEAR(profile.seconds, 2.0, 1e-9);
    EXPECT_TRUE(reaches(progress, 0.8)) << "the sum is written";
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    progress.clear();
    const auto result = audio::AudioFiles::exportStems(stems, assets, folder / "master.wav",
                                                       [&](double p) { progress.push_back(p); });
    EXPECT_EQ(result.filename, "master.wav");
    EXPECT_TRUE(reaches(progress, 0.35)) << "the sum is written";
    // 2 s at 48 kHz is 96000 frames, the longest stem's length.
    EXPECT_EQ(readFile(folder / "master.wav").frames(), 96000u);
    EXPECT_TRUE(temporary.empty()) << "the temporary sums are removed";
}

} // namespace
} // namespace kovix::test
