// The rate converter and the shared output mix, pulled by hand: the quality of the conversion
// against known tones, exact frame accounting over a minute, the mix's sum, and the mix rendered
// on one thread while another adds and removes its sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "CountingSource.h"
#include "DomainError.h"
#include "OutputMix.h"
#include "RateConverter.h"

namespace kovix::test {
namespace {

using platform::OutputMix;
using platform::OutputSource;
using platform::RateConverter;

std::vector<float> convert(RateConverter& converter, const platform::RenderCallback& source,
                           std::size_t frames, uint32_t cycle = 256) {
    std::vector<float> left(frames), right(frames);
    bool silence = false;
    for (std::size_t done = 0; done < frames; done += cycle) {
        const auto n = uint32_t(std::min<std::size_t>(cycle, frames - done));
        float* const channels[2] = {left.data() + done, right.data() + done};
        EXPECT_EQ(converter.render(source, channels, n, silence), 0);
    }
    EXPECT_EQ(left, right);
    return left;
}

struct Fit {
    double levelDb;    // of the tone, relative to the source's amplitude
    double residualDb; // everything else, relative to a full-scale sine
};

// Least-squares fit of a sine of the given frequency over the middle half of the output.
Fit fitTone(const std::vector<float>& out, double frequency, double rate, double amplitude) {
    const std::size_t from = out.size() / 4, to = out.size() * 3 / 4;
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double w = 2 * std::numbers::pi * frequency * double(i) / rate;
        const double c = std::cos(w), s = std::sin(w), y = out[i];
        cc += c * c, ss += s * s, cs += c * s, yc += y * c, ys += y * s;
    }
    const double det = cc * ss - cs * cs;
    const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
    double residual = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double w = 2 * std::numbers::pi * frequency * double(i) / rate;
        const double d = out[i] - (a * std::cos(w) + b * std::sin(w));
        residual += d * d;
    }
    return {20 * std::log10(std::hypot(a, b) / amplitude),
            10 * std::log10(residual / double(to - from) / 0.5)};
}

double powerDb(const std::vector<float>& out) {
    double energy = 0;
    for (std::size_t i = out.size() / 4; i < out.size() * 3 / 4; ++i) energy += out[i] * out[i];
    return 10 * std::log10(energy / double(out.size() / 2) / 0.5);
}

TEST(RateConverter, PassbandIsFlatAndImagesAndAliasesStayBelow100Db) {
    struct Case {
        double source, output, tone;
    };
    // Tones across the passband (20 kHz where both rates carry it), for up- and downsampling.
    const Case cases[] = {
        {44100, 48000, 1000},  {44100, 48000, 20000}, {96000, 48000, 1000},   {96000, 48000, 20000},
        {48000, 44100, 20000}, {44100, 22050, 9000},  {44100, 192000, 20000}, {8000, 48000, 3500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.source << " -> " << c.output << " Hz, tone " << c.tone << " Hz");
        RateConverter converter(c.source, c.output);
        ToneSource source{{c.tone, c.source}};
        const Fit fit = fitTone(convert(converter, source.callback(), std::size_t(c.output)),
                                c.tone, c.output, source.signal.amplitude);
        EXPECT_NEAR(fit.levelDb, 0, 0.1);
        EXPECT_LT(fit.residualDb, -100);
    }
    // Source tones the output cannot carry must not fold back into the audible band.
    const Case aliases[] = {{96000, 48000, 30000}, {96000, 48000, 43000}, {44100, 22050, 15000}};
    for (const Case& c : aliases) {
        SCOPED_TRACE(testing::Message()
                     << c.source << " -> " << c.output << " Hz, tone " << c.tone << " Hz");
        RateConverter converter(c.source, c.output);
        ToneSource source{{c.tone, c.source}};
        EXPECT_LT(powerDb(convert(converter, source.callback(), std::size_t(c.output))), -100);
    }
}

TEST(RateConverter, ConsumesSourceFramesAtExactlyTheRateRatio) {
    // A minute at 48 kHz in cycles of every size a server may ask for: after every cycle the
    // source has given exactly the ratio's share of the frames played, plus the converter's
    // constant lead (and at most the one frame a cycle pulls ahead).
    RateConverter converter(44100, 48000);
    const double latency = converter.latencySourceFrames();
    EXPECT_LT(latency, 100) << "about 1.4 ms at 44.1 kHz";
    ToneSource source{{1000, 44100}};
    const auto callback = source.callback();
    std::vector<float> left(RateConverter::maxFrames), right(RateConverter::maxFrames);
    float* const channels[2] = {left.data(), right.data()};
    const uint32_t cycles[] = {256, 1024, 64, 1000, 333};
    bool silence = false;
    uint64_t played = 0;
    double fewest = 1e9, most = -1e9;
    for (std::size_t k = 0; played < 60 * 48000; ++k) {
        const auto n = uint32_t(std::min<uint64_t>(cycles[k % 5], 60 * 48000 - played));
        ASSERT_EQ(converter.render(callback, channels, n, silence), 0);
        played += n;
        const double lead = double(source.frames) - double(played) * 44100 / 48000;
        fewest = std::min(fewest, lead);
        most = std::max(most, lead);
    }
    EXPECT_EQ(source.frames - 60 * 44100, uint64_t(latency) + 1) << "after exactly a minute";
    EXPECT_GE(fewest, latency);
    EXPECT_LE(most, latency + 2);
}

TEST(RateConverter, RefusesARateThatIsNotAWholeNumber) {
    EXPECT_THROW(RateConverter(44100.5, 48000), platform::DomainError);
}

TEST(OutputMix, SumsItsSourcesAndALoneSourceAtTheStreamRateStaysBitExact) {
    ToneSource same{{1000, 48000, 0.5}}, converted{{1000, 44100, 0.25}};
    OutputSource direct(same.callback(), 48000, 48000);
    OutputSource resampled(converted.callback(), 44100, 48000);
    OutputMix mix;
    std::vector<float> left(3000), right(3000);
    float* const channels[2] = {left.data(), right.data()};

    ASSERT_TRUE(mix.add(&direct));
    mix.render(channels, 3000); // more than one chunk
    ToneSource reference{{1000, 48000, 0.5}};
    std::vector<float> expected(3000), ignored(3000);
    float* const referenceChannels[2] = {expected.data(), ignored.data()};
    bool silence = false;
    reference.callback()(referenceChannels, 2, 3000, silence);
    EXPECT_EQ(left, expected);

    // With a second source, converted, the output is the sum of both.
    ASSERT_TRUE(mix.add(&resampled));
    mix.render(channels, 3000);
    reference.callback()(referenceChannels, 2, 3000, silence);
    ToneSource convertedAlone{{1000, 44100, 0.25}};
    RateConverter converter(44100, 48000);
    const std::vector<float> convertedPart = convert(converter, convertedAlone.callback(), 3000);
    for (std::size_t i = 0; i < 3000; ++i)
        ASSERT_NEAR(left[i], expected[i] + convertedPart[i], 1e-6) << "frame " << i;
    mix.remove(&direct);
    mix.remove(&resampled);
    EXPECT_TRUE(mix.empty());
    mix.render(channels, 256);
    EXPECT_EQ(left[100], 0.0f) << "an empty mix plays silence";
}

// The audio thread renders the mix without a lock while the control thread adds and removes
// sources, the mix full at times. Every cycle is the sum of whole sources (each plays its own
// power of two, so any sum tells which played), and once remove() has returned the removed
// source is never called again: it is freed at once, as an output frees it.
TEST(OutputMixConcurrency, RendersWholeSourcesWhileTheyComeAndGo) {
    struct Source {
        std::atomic<bool> removed{false};
        std::atomic<int> callsAfterRemoval{0};
        std::unique_ptr<OutputSource> output;
        int power = 0; // plays 2^power on both channels
    };
    OutputMix mix;
    std::atomic<bool> done{false};
    std::atomic<int> tornCycles{0};
    std::atomic<int> cycles{0};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        float* const channels[2] = {left.data(), right.data()};
        while (!done.load()) {
            mix.render(channels, 256);
            const float sum = left[0];
            const bool whole = sum >= 0 && sum < 256 && sum == std::floor(sum) &&
                               std::all_of(left.begin(), left.end(),
                                           [&](float v) { return v == sum; }) &&
                               left == right;
            if (!whole) tornCycles.fetch_add(1);
            cycles.fetch_add(1);
        }
    });

    std::vector<std::unique_ptr<Source>> all; // kept to the end: a late call still finds its flag
    std::vector<Source*> live;
    std::vector<int> freePowers{0, 1, 2, 3, 4, 5, 6, 7};
    std::mt19937 random(7);
    int refusedWhenFull = 0;
    for (int step = 0; step < 3000; ++step) {
        const bool add = live.empty() || (freePowers.size() > 0 && random() % 2 == 0) ||
                         (freePowers.empty() && random() % 4 == 0);
        if (add) {
            auto source = std::make_unique<Source>();
            Source* probe = source.get();
            const int power = freePowers.empty() ? 8 : freePowers.back();
            probe->power = power;
            const float value = float(1 << power);
            probe->output = std::make_unique<OutputSource>(
                [probe, value](float* const* channels, uint32_t, uint32_t frames, bool&) {
                    if (probe->removed.load()) probe->callsAfterRemoval.fetch_add(1);
                    std::fill_n(channels[0], frames, value);
                    std::fill_n(channels[1], frames, value);
                    return int32_t(0);
                },
                48000, 48000);
            if (freePowers.empty()) {
                EXPECT_FALSE(mix.add(probe->output.get())) << "a ninth source";
                ++refusedWhenFull;
            } else {
                ASSERT_TRUE(mix.add(probe->output.get()));
                freePowers.pop_back();
                live.push_back(probe);
            }
            all.push_back(std::move(source));
        } else {
            const auto which = live.begin() + std::ptrdiff_t(random() % live.size());
            Source* probe = *which;
            live.erase(which);
            mix.remove(probe->output.get());
            probe->removed.store(true);
            probe->output.reset(); // freed while the audio thread goes on
            freePowers.push_back(probe->power);
        }
    }
    for (Source* probe : live) mix.remove(probe->output.get());
    done.store(true);
    audio.join();

    EXPECT_TRUE(mix.empty());
    EXPECT_GT(refusedWhenFull, 0) << "the mix was never full";
    EXPECT_GT(cycles.load(), 100);
    EXPECT_EQ(tornCycles.load(), 0) << "a cycle that is not a sum of whole sources";
    int late = 0;
    for (const auto& source : all) late += source->callsAfterRemoval.load();
    EXPECT_EQ(late, 0) << "sources called after remove() returned";
}

} // namespace
} // namespace kovix::test
