// Our plug-in against installed peers, in the same offline LV2 host: the same 60 s music-like
// stereo signal at 48 kHz, 512-frame blocks, only run() timed, every limiter driven 9 dB into a
// -1 dB ceiling. (a) our chain (6 bells, compressor, true-peak limiter) against LSP Para-EQ x16
// + LSP Compressor + LSP Limiter, with the limiter at full and at half 4x oversampling, (b)
// against x42 dpl alone. Prints ns/frame, real-time factors, our time as a share of each peer's,
// and each output's true peak by libebur128.
//
// Usage: bench_lv2_peers [input.wav]   (48 kHz stereo; a generated signal otherwise)
#include "Lv2OfflineHost.h"
#include "PluginUris.h"

#include <ebur128.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using kovix::lv2host::Audio;
using kovix::lv2host::Plugin;
using kovix::lv2host::World;

namespace {

constexpr double kRate = 48000;
constexpr uint32_t kBlock = 512;
constexpr float kDriveDb = 8; // the signal peaks at 0 dBFS: 9 dB over the ceiling
constexpr float kCeilingDb = -1;
constexpr int kRepetitions = 5;

float linear(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// Kick, snare, hats, bass and a detuned pad at 120 bpm: crest factor and spectrum of a mix.
Audio musicLikeSignal(double seconds) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    Audio audio{kRate, {std::vector<float>(frames), std::vector<float>(frames)}};
    uint32_t noiseState = 2463534242u;
    auto noise = [&] {
        noiseState ^= noiseState << 13, noiseState ^= noiseState >> 17,
            noiseState ^= noiseState << 5;
        return static_cast<double>(noiseState) / 2147483648.0 - 1.0;
    };
    const double pi = std::acos(-1.0), beat = 0.5;
    const double roots[4] = {55.0, 43.65, 65.41, 49.0};
    double kickPhase = 0, hatHigh = 0, hatPrev = 0, snareLow = 0;
    for (size_t f = 0; f < frames; ++f) {
        const double t = f / kRate, inBeat = std::fmod(t, beat), inEighth = std::fmod(t, beat / 2);
        const int beatIndex = static_cast<int>(t / beat);
        kickPhase += 2 * pi * (50 + 70 * std::exp(-inBeat / 0.03)) / kRate;
        const double kick = 0.9 * std::sin(kickPhase) * std::exp(-inBeat / 0.15);
        const double n = noise();
        snareLow += 0.35 * (n - snareLow);
        const double snare = beatIndex % 2 ? (0.5 * snareLow + 0.25 * std::sin(2 * pi * 180 * t)) *
                                                 std::exp(-inBeat / 0.1)
                                           : 0;
        const double hatNoise = n - hatPrev;
        hatPrev = n;
        hatHigh = hatNoise;
        const double hat = 0.12 * hatHigh * std::exp(-inEighth / 0.02);
        const double root = roots[(beatIndex / 8) % 4];
        double bass = 0;
        for (int h = 1; h <= 6; ++h) bass += std::sin(2 * pi * root * h * t) / h;
        bass *= 0.22 * (0.6 + 0.4 * std::exp(-inEighth / 0.2));
        double padLeft = 0, padRight = 0;
        for (double ratio : {4.0, 5.0, 6.0}) {
            padLeft += std::sin(2 * pi * root * ratio * 1.003 * t);
            padRight += std::sin(2 * pi * root * ratio * 0.997 * t + 0.5);
        }
        audio.channels[0][f] =
            static_cast<float>(kick + 0.9 * snare + 1.2 * hat + bass + 0.06 * padLeft);
        audio.channels[1][f] =
            static_cast<float>(kick + 1.1 * snare + 0.8 * hat + bass + 0.06 * padRight);
    }
    float peak = 0;
    for (const auto& channel : audio.channels)
        for (float x : channel) peak = std::max(peak, std::fabs(x));
    for (auto& channel : audio.channels)
        for (float& x : channel) x /= peak;
    return audio;
}

double truePeakDb(const Audio& audio) {
    ebur128_state* meter =
        ebur128_init(static_cast<unsigned>(audio.channels.size()),
                     static_cast<unsigned long>(audio.sampleRate), EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved(audio.frames() * audio.channels.size());
    for (size_t f = 0; f < audio.frames(); ++f)
        for (size_t c = 0; c < audio.channels.size(); ++c)
            interleaved[f * audio.channels.size() + c] = audio.channels[c][f];
    ebur128_add_frames_float(meter, interleaved.data(), audio.frames());
    double peak = 0;
    for (unsigned c = 0; c < audio.channels.size(); ++c) {
        double channelPeak = 0;
        ebur128_true_peak(meter, c, &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    ebur128_destroy(&meter);
    return 20 * std::log10(std::max(peak, 1e-10));
}

struct Stage {
    std::string uri;
    std::function<void(Plugin&)> configure;
};

struct Measured {
    double nanosecondsPerFrame;
    double truePeakDb;
};

// The stages in series; the median of the repetitions' summed run() time.
Measured measure(World& world, const std::vector<Stage>& stages, const Audio& input) {
    std::vector<double> totals;
    Audio output;
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        double total = 0;
        Audio signal = input;
        for (const auto& stage : stages) {
            Plugin plugin(world, stage.uri, kRate, kBlock);
            stage.configure(plugin);
            auto result = plugin.process(signal, kBlock);
            total += result.runNanoseconds;
            signal = std::move(result.output);
        }
        totals.push_back(total);
        output = std::move(signal);
    }
    std::sort(totals.begin(), totals.end());
    return {totals[totals.size() / 2] / input.frames(), truePeakDb(output)};
}

const float kBellHz[6] = {80, 250, 750, 2000, 6000, 12000};
const float kBellDb[6] = {2, -1.5f, 1, -2, 1.5f, 2};

void configureOurs(Plugin& plugin) {
    for (int band = 0; band < 6; ++band)
        plugin.setControl("eq" + std::to_string(band + 1) + "_1", kBellDb[band]);
    plugin.setControl("threshold", -18);
    plugin.setControl("ratio", 3);
    plugin.setControl("compressorAttack", 10);
    plugin.setControl("compressorRelease", 100);
    plugin.setControl("makeup", kDriveDb);
    plugin.setControl("ceiling", kCeilingDb);
    plugin.setControl("truePeak", 1);
}

void configureLspEqualizer(Plugin& plugin) {
    for (int band = 0; band < 6; ++band) {
        const std::string n = std::to_string(band);
        plugin.setControl("ft_" + n, 1); // bell
        plugin.setControl("f_" + n, kBellHz[band]);
        plugin.setControl("g_" + n, linear(kBellDb[band]));
        plugin.setControl("q_" + n, 1);
    }
}

void configureLspCompressor(Plugin& plugin) {
    plugin.setControl("al", linear(-18));
    plugin.setControl("cr", 3);
    plugin.setControl("at", 10);
    plugin.setControl("rt", 100);
}

// Oversampling settings of the LSP limiter ("ovs"): full 4x filters every sample as our
// true-peak detector does; half 4x oversamples the detector only.
constexpr float kLspFull4x = 15, kLspHalf4x = 5;

std::function<void(Plugin&)> lspLimiter(float oversampling) {
    return [oversampling](Plugin& plugin) {
        plugin.setControl("g_in", linear(kDriveDb));
        plugin.setControl("th", linear(kCeilingDb));
        plugin.setControl("boost", 0); // otherwise the output is raised to 0 dBFS
        plugin.setControl("alr", 0);   // automatic level regulation: not a limiter's job here
        plugin.setControl("ovs", oversampling);
    };
}

void configureDpl(Plugin& plugin) {
    plugin.setControl("gain", kDriveDb);
    plugin.setControl("threshold", kCeilingDb);
    plugin.setControl("truepeak", 1);
}

void printRow(const char* name, const Measured& m) {
    std::printf("%-44s %9.1f ns/frame %8.1fx real time   true peak %+6.2f dBTP\n", name,
                m.nanosecondsPerFrame, 1e9 / (m.nanosecondsPerFrame * kRate), m.truePeakDb);
}

} // namespace

int main(int argc, char** argv) {
    _mm_setcsr(_mm_getcsr() | 0x8040); // flush-to-zero and denormals-are-zero, as audio hosts run
    const Audio input = argc > 1 ? kovix::lv2host::readWav(argv[1]) : musicLikeSignal(60);
    if (input.sampleRate != kRate || input.channels.size() != 2) {
        std::fprintf(stderr, "bench_lv2_peers: the input must be 48 kHz stereo\n");
        return 2;
    }
    // Our bundle from the build tree, the peers from the system (not a copy installed in ~/.lv2).
    if (!std::getenv("LV2_PATH"))
        setenv("LV2_PATH", KM_LV2_BUNDLE_FOLDER ":/usr/local/lib/lv2:/usr/lib/lv2", 1);
    World world;
    std::printf(
        "%.0f s of 48 kHz stereo, %u-frame blocks, input true peak %+.2f dBTP, driven %+.0f dB "
        "into a %.0f dB ceiling\n\n",
        input.frames() / kRate, kBlock, truePeakDb(input), kDriveDb, kCeilingDb);

    const std::string lsp = "http://lsp-plug.in/plugins/lv2/";
    const auto lspChain = [&](float oversampling) {
        return measure(world,
                       {{lsp + "para_equalizer_x16_stereo", configureLspEqualizer},
                        {lsp + "compressor_stereo", configureLspCompressor},
                        {lsp + "limiter_stereo", lspLimiter(oversampling)}},
                       input);
    };
    const Measured lspFull = lspChain(kLspFull4x);
    const Measured lspHalf = lspChain(kLspHalf4x);
    const Measured dpl =
        measure(world, {{"http://gareus.org/oss/lv2/dpl#stereo", configureDpl}}, input);
    printRow("LSP Para-EQ x16 + Compressor + Limiter full 4x", lspFull);
    printRow("LSP Para-EQ x16 + Compressor + Limiter half 4x", lspHalf);
    printRow("x42 dpl (true peak)", dpl);
    if (!world.plugin(kovix::plugin::kStereoUri)) {
        std::printf("\nKOVIXMaster plug-in not found on LV2_PATH\n");
        return 1;
    }
    const Measured ours = measure(world, {{kovix::plugin::kStereoUri, configureOurs}}, input);
    printRow("KOVIXMaster (6 bells, compressor, TP limiter)", ours);
    std::printf("\nour time / LSP chain, full 4x: %.2f (target <= 0.8)\n",
                ours.nanosecondsPerFrame / lspFull.nanosecondsPerFrame);
    std::printf("our time / LSP chain, half 4x: %.2f (target <= 0.8)\n",
                ours.nanosecondsPerFrame / lspHalf.nanosecondsPerFrame);
    std::printf("our time / x42 dpl:            %.2f (target <= 1.0)\n",
                ours.nanosecondsPerFrame / dpl.nanosecondsPerFrame);
    std::printf("our true peak %s the ceiling\n",
                ours.truePeakDb <= kCeilingDb + 0.005 ? "stays at or below" : "EXCEEDS");
    return 0;
}
