// The stem cache's limits and the order of its errors, and the stem preview's first cycle.
// Lengths beyond what a test can decode come from stand-in readers; rates and formats from
// files made by sox.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "FixtureFolder.h"
#include "MasterError.h"
#include "PreviewErrors.h"
#include "PreviewTestSupport.h"
#include "Session.h"
#include "StemAudioCache.h"
#include "StemPreview.h"

namespace kovix::test {
namespace {

using audio::StemAudioCache;
using models::MasterError;

// States a length and a rate and reads silence; only the size checks ever meet it.
class StatedReader : public platform::AudioFileReader {
public:
    // The stated length and rate come straight from the file name, so zero, negative and the
    // largest int64 lengths can all reach the cache's checks without any real file. The channel
    // count is fixed at 2.
    StatedReader(std::int64_t frames, double rate) : frames_(frames), rate_(rate) {}
    std::uint32_t channelCount() const noexcept override { return 2; }
    double sampleRate() const noexcept override { return rate_; }
    std::int64_t lengthFrames() const noexcept override { return frames_; }
    std::int64_t framePosition() const noexcept override { return 0; }
    bool holdsPlainSamples() const noexcept override { return true; }
    // No frames are ever delivered. A set of stems that passes every check therefore ends in the
    // "unsupported" outcome, as in the 16-stem case.
    std::uint32_t read(float* const*, std::uint32_t) override { return 0; }
    void rewind() override {}

private:
    std::int64_t frames_;
    double rate_;
};

// The stand-in reads "<frames>@<rate>" from the file name.
audio::AudioIO statedFiles() {
    audio::AudioIO io;
    io.openReader =
        [](const std::filesystem::path& file) -> std::unique_ptr<platform::AudioFileReader> {
        // For "67108864@48000", stoll reads the part before '@' as the frame count and stod reads
        // the part after it as the rate. A leading minus, as in "-5@48000", is kept.
        const std::string name = file.filename().string();
        const auto at = name.find('@');
        return std::make_unique<StatedReader>(std::stoll(name.substr(0, at)),
                                              std::stod(name.substr(at + 1)));
    };
    return io;
}

// Tracks and their assets are kept side by side, so a track can be added without an entry in the
// assets map keyed by its id.
struct Stems {
    std::vector<models::StemTrack> tracks;
    models::AudioAssets assets;

    void add(const std::string& file, bool withAsset = true) {
        // Tracks are named by position, "Stem 1", "Stem 2" and so on. The missing-asset message
        // shows this name, which is why the test below expects "Stem 2".
        tracks.emplace_back("Stem " + std::to_string(tracks.size() + 1), file);
        if (withAsset) assets[tracks.back().id] = std::make_shared<models::AudioAsset>(file);
    }
};

// Which error the cache throws: "invalidPreset", "unsupported", "Stems 1" … or "none".
std::string failureOf(const Stems& stems, const audio::AudioIO& io = {}) {
    try {
        StemAudioCache cache(stems.tracks, stems.assets, {}, io);
        return "none";
    } catch (const MasterError& error) {
        return error.kind() == MasterError::Kind::invalidPreset ? "invalidPreset"
               : error.kind() == MasterError::Kind::unsupported ? "unsupported"
                                                                : "other MasterError";
    } catch (const audio::DomainError& error) {
        // Only the stem domain is turned into "Stems <code>". Any other domain is returned by its
        // name, so a reader error shows up as a mismatch rather than passing.
        return error.domain() == "KOVIXMaster.Stems" ? "Stems " + std::to_string(error.code())
                                                     : error.domain();
    }
}

TEST(StemAudioCache, LimitsAndTheOrderOfTheirErrors) {
    // Two stems of this length together exceed the int64 range. The total must be rejected rather
    // than wrap around to a small or negative sum.
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* what;
        std::vector<std::string> files; // "" is a track without an asset
        const char* expected;
    };
    // The cases are ordered so that the earlier check wins: missing asset (code 1) before
    // differing rates (code 2), before the size and length checks (code 3). The "one frame above"
    // case sums to 67108864 + 67108865 = 134217729 frames. Stems of zero or negative length fail
    // with code 3 as well, even beside a full stem.
    const std::vector<Case> cases = {
        {"no stems", {}, "invalidPreset"},
        {"17 stems", std::vector<std::string>(17, "100@48000"), "invalidPreset"},
        {"missing asset before differing rates", {"100@44100", "100@48000", ""}, "Stems 1"},
        {"differing rates before the size", {"134217728@44100", "134217728@48000"}, "Stems 2"},
        {"one frame above the total", {"67108864@48000", "67108865@48000"}, "Stems 3"},
        {"a sum that would wrap around",
         {std::to_string(huge) + "@48000", std::to_string(huge) + "@48000", "3@48000"},
         "Stems 3"},
        {"no frames at all", {"0@48000", "-5@48000"}, "Stems 3"},
        {"an empty stem beside a full one", {"0@48000", "100@48000"}, "Stems 3"},
        {"16 stems", std::vector<std::string>(16, "100@48000"),
         "unsupported"}, // passes every check, then the stand-in delivers no audio
    };
    for (const auto& c : cases) {
        Stems stems;
        // An empty entry still gets a readable name, "1@48000", but no asset. Its case then fails
        // on the missing asset with code 1, although its rates also differ.
        for (const auto& file : c.files) stems.add(file.empty() ? "1@48000" : file, !file.empty());
        EXPECT_EQ(failureOf(stems, statedFiles()), c.expected) << c.what;
    }
}

TEST(StemAudioCache, MissingAssetNamesItsStem) {
    Stems stems;
    stems.add("100@48000");
    stems.add("100@48000", false);
    try {
        StemAudioCache cache(stems.tracks, stems.assets, {}, statedFiles());
        // This is reached only if construction did not throw for the stem without an asset.
        FAIL();
    } catch (const audio::DomainError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Audiodatei fehlt: Stem 2. Bitte das Stem-Projekt öffnen oder die Dateien erneut "
                  "laden.");
    }
}

TEST(StemAudioCache, RealFilesOfDifferentRatesLengthsAndChannels) {
    FixtureFolder folder;
    soxSynth(folder / "a44.wav", "-r 44100 -c 2 -b 16", "0.1 sine 440");
    soxSynth(folder / "b48.wav", "-r 48000 -c 2 -b 16", "0.1 sine 440");
    Stems rates;
    rates.add((folder / "a44.wav").string());
    rates.add((folder / "b48.wav").string());
    EXPECT_EQ(failureOf(rates), "Stems 2");

    // At 48 kHz, 0.3 s is 14400 frames, while b48 and the mono noise are 4800 frames each. The
    // cache length below is therefore the longest stem's.
    soxSynth(folder / "long.wav", "-r 48000 -c 2 -b 16", "0.3 sine 440 gain -6");
    soxSynth(folder / "mono.wav", "-r 48000 -c 1 -b 16", "0.1 pinknoise gain -6");
    Stems mixed;
    mixed.add((folder / "b48.wav").string());
    mixed.add((folder / "long.wav").string());
    mixed.add((folder / "mono.wav").string());
    std::vector<double> progress;
    StemAudioCache cache(mixed.tracks, mixed.assets, [&](double p) { progress.push_back(p); });
    EXPECT_EQ(cache.frames(), 14400u) << "the longest stem";
    EXPECT_EQ(cache.sampleRate(), 48000);
    ASSERT_EQ(cache.ids().size(), 3u);
    // ids() keeps the order of the tracks, so index 2 is the third stem, the mono one.
    EXPECT_EQ(cache.ids()[2], mixed.tracks[2].id);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The kernel for index -1 is what the cache hands out both for no id and for an id it does not
    // hold. A known id maps to its track's index.
    KMKernel* master = KMMixerKernel(cache.handle(), -1);
    EXPECT_EQ(cache.kernel(std::nullopt), master);
    EXPECT_EQ(cache.kernel(models::Uuid::random()), master);
    EXPECT_EQ(cache.kernel(mixed.tracks[1].id), KMMixerKernel(cache.handle(), 1));
}

// This is the mean square over [from, from + count) in dB, so the range must lie inside samples. A
// sine of peak A reads 3.0103 dB below 20·log10(A).
double rmsDb(const std::vector<float>& samples, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += double(samples[i]) * samples[i];
    return 10 * std::log10(sum / double(count));
}

// The build applies the session with its values snapped: the very first cycle already plays
// the stem at its level, without a glide from the neutral values.
TEST(StemPreview, FirstCycleAlreadyUsesTheSessionsValues) {
    FixtureFolder folder;
    // One second of 1 kHz sine at a -20 dB peak, which is 48000 frames at 48 kHz.
    soxSynth(folder / "tone.wav", "-r 48000 -c 2 -b 24", "1 sine 1000 gain -20");
    models::Session session;
    session.mode = models::Mode::stems;
    session.stems.emplace_back("Ton", "tone.wav");
    session.stems[0].level = -12;
    models::AudioAssets assets{
        {session.stems[0].id, std::make_shared<models::AudioAsset>(folder / "tone.wav")}};

    MainThreadStandIn main;
    ManualOutputs outputs;
    auto preview = built<audio::StemPreview>(main, [&](audio::StemPreview::Completion done) {
                       audio::StemPreview::create(session, assets, false, std::move(done),
                                                  environment(main, outputs.factory()));
                   }).get();
    EXPECT_FALSE(preview->isPlaying());
    EXPECT_DOUBLE_EQ(preview->duration(), 1.0);
    preview->play();
    // One second is pulled from the output the preview made last, so the whole tone passes through
    // the mixer.
    const Stereo played = pullFrames(*outputs.made.back(), 48000);
    const std::size_t latency = KMMixerLatency(preview->cache().handle());
    // The output is delayed by the mixer's latency. The window starts 48 frames (1 ms) after the
    // first delayed frame and spans 960 frames, exactly 20 periods of 1 kHz.
    const double first = rmsDb(played.left, latency + 48, 960); // the first millisecond on
    const double settled = rmsDb(played.left, 30000, 960);
    // Matching within 0.05 dB means the level was already in place at the start, with no ramp from
    // neutral.
    EXPECT_NEAR(first, settled, 0.05);
    // -20 dB peak, minus 3.0103 dB for sine RMS, minus the 12 dB stem level gives about -35.01 dB.
    EXPECT_NEAR(settled, -20 - 3.0103 - 12, 0.1) << "the tone at its level";
    EXPECT_GT(preview->position(), 0.9);
}

} // namespace
} // namespace kovix::test
