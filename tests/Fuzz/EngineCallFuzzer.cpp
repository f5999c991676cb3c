// Fuzzes the engine's flat interface with call sequences. Each input drives one subject, so it
// pays only for creating that: a kernel, a player with its kernel, or a mixer with its master
// and stem kernels. The first bytes choose and create it, the rest is read as calls on it
// (settings, ramps, resets, transport, loads, blocks of any size, arguments that are NaN,
// infinite or out of range). The engine must ignore or clamp what is bad and never crash; for
// finite audio every output sample, meter and reading must stay finite, the dB readings at or
// above their floors, and the positions within the sources.
#include "KMEngine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Upper bound of every block size and the length of the static buffers in runAudio and runLoad.
// anyBlock never returns more, so any block fits those buffers.
constexpr uint32_t kMaxBlock = 4096;
// 1 << 17 is 131072 frames. Once it is spent, audio calls still run and are still checked, but
// with n = 0.
constexpr uint64_t kFrameBudget = 1 << 17; // audio frames per input, so each input stays fast
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Aborting makes libFuzzer record the input as a crash, and the message names the broken rule.
void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "engine invariant broken: %s\n", what);
        std::abort();
    }
}

// Checks exactly n samples, so a block of 0 frames checks nothing.
void requireFinite(const float* samples, uint32_t n, const char* what) {
    for (uint32_t i = 0; i < n; ++i) require(std::isfinite(samples[i]), what);
}

// These deleters let each unique_ptr in Engine hand its handle to the matching destroy call when
// the Engine of one input goes out of scope.
struct KernelDeleter {
    void operator()(KMKernel* kernel) const { KMDestroy(kernel); }
};
struct PlayerDeleter {
    void operator()(KMPlayer* player) const { KMPlayerDestroy(player); }
};
struct MixerDeleter {
    void operator()(KMMixer* mixer) const { KMMixerDestroy(mixer); }
};

// The subject of one input; the handles it does not use stay null.
struct Engine {
    std::unique_ptr<KMKernel, KernelDeleter> kernel;
    std::unique_ptr<KMPlayer, PlayerDeleter> player;
    std::unique_ptr<KMMixer, MixerDeleter> mixer;
    // Length given to KMPlayerCreate. It bounds the player's position and decides whether a load
    // fits.
    uint64_t playerFrames = 0;
    // One length per stem, in creation order. Its size also decides which stem indices are valid
    // (0 up to size - 1).
    std::vector<uint64_t> stemFrames;
    // Largest entry of stemFrames, used as the bound for the mixer's position.
    uint64_t longestStem = 0;
};

// Arguments: mostly the values where rules change (edges, NaN, infinities), sometimes any bits.
float anyFloat(FuzzedDataProvider& in) {
    // Half of the picks come from this table, so edge values show up far more often than raw bits
    // would give them.
    static constexpr float special[] = {
        kNaN,   kInf,    -kInf,  0.0f,   -0.0f,   1.0f,     -1.0f,  0.5f,   2.0f,  6.0f,
        12.0f,  24.0f,   -24.0f, -48.0f, -60.0f,  -180.0f,  100.0f, 200.0f, 20.0f, 20000.0f,
        1e-45f, FLT_MIN, 1e38f,  -1e38f, FLT_MAX, -FLT_MAX, 16.0f,  3.0f,   4.0f,  0.1f};
    if (in.ConsumeBool()) return in.PickValueInArray(special);
    // Raw bits reach every float, including NaN payloads, signed infinities and denormals.
    return std::bit_cast<float>(in.ConsumeIntegral<uint32_t>());
}

int32_t anyInt(FuzzedDataProvider& in) {
    static constexpr int32_t special[] = {0, 1, 2, 3, 4, 5, -1, INT32_MIN, INT32_MAX};
    if (in.ConsumeBool()) return in.PickValueInArray(special);
    return in.ConsumeIntegral<int32_t>();
}

uint32_t anyBand(FuzzedDataProvider& in) {
    // Draws 0..17 and maps 17 to UINT32_MAX. Bands 0..16 come as they are, and one value lies far
    // beyond all of them.
    const uint32_t band = in.ConsumeIntegralInRange<uint32_t>(0, 17);
    return band == 17 ? UINT32_MAX : band;
}

// Chain values, band fields (band 16 is one past the last), the options, and beyond.
uint32_t anyAddress(FuzzedDataProvider& in) {
    // Each of four cases is equally likely, so each address region is reached without a long
    // search.
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            // Inclusive range, so one index past the last chain value is also tried.
            return in.ConsumeIntegralInRange<uint32_t>(0, KMChainValueCount);
        case 1:
            // Band b, field f gives KMAddressBandBase + 10 * b + f. For example, band 2, field 3
            // is base + 23, and band 16 reaches one band past the last.
            return KMAddressBandBase + 10 * in.ConsumeIntegralInRange<uint32_t>(0, 16) +
                   in.ConsumeIntegralInRange<uint32_t>(0, 9);
        case 2:
            // Inclusive of KMAddressCount, so the address just past the end is tried.
            return in.ConsumeIntegralInRange<uint32_t>(KMAddressWidth, KMAddressCount);
        default:
            return in.ConsumeIntegral<uint32_t>();
    }
}

uint32_t anyRampFrames(FuzzedDataProvider& in) {
    static constexpr uint32_t special[] = {0, 1, 63, 64, 65, 480, 4800, UINT32_MAX};
    if (in.ConsumeBool()) return in.PickValueInArray(special);
    return in.ConsumeIntegral<uint32_t>();
}

uint32_t anyBlock(FuzzedDataProvider& in) {
    static constexpr uint32_t special[] = {0,   1,   2,   3,    63,   64,   65,
                                           255, 511, 512, 1023, 1024, 1025, kMaxBlock};
    if (in.ConsumeBool()) return in.PickValueInArray(special);
    return in.ConsumeIntegralInRange<uint32_t>(0, kMaxBlock);
}

uint64_t anyOffset(FuzzedDataProvider& in, uint64_t frames) {
    // Offsets around the source's end. When frames is 0 (an invalid stem index), frames - 1 wraps
    // to UINT64_MAX.
    const uint64_t special[] = {0, frames / 2, frames - 1, frames, frames + 1, UINT64_MAX};
    if (in.ConsumeBool()) return in.PickValueInArray(special);
    // The range reaches kMaxBlock past the end, so many random offsets overshoot the source.
    return in.ConsumeIntegralInRange<uint64_t>(0, frames + kMaxBlock);
}

// Finite audio: silence, a tone, noise or raw bits, at levels from denormal to the float limit.
void fillSignal(FuzzedDataProvider& in, float* left, float* right, uint32_t n) {
    static constexpr float levels[] = {1e-40f, 1e-20f, 0.01f, 0.5f,   1.0f,
                                       4.0f,   1e20f,  1e38f, FLT_MAX};
    // The level is consumed even for silence and raw bits, which do not use it, so the byte layout
    // stays the same whichever kind is picked.
    const float level = in.PickValueInArray(levels);
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            std::fill_n(left, n, 0.0f);
            std::fill_n(right, n, 0.0f);
            break;
        case 1: {
            // The step is 0 to pi radians per sample. The right channel runs a cosine at 1.5 times
            // the step, so the channels differ.
            const double step = in.ConsumeFloatingPointInRange(0.0, std::numbers::pi);
            for (uint32_t i = 0; i < n; ++i) {
                left[i] = static_cast<float>(level * std::sin(step * i));
                right[i] = static_cast<float>(level * std::cos(step * 1.5 * i));
            }
            break;
        }
        case 2: {
            // Xorshift64 state. OR-ing in 1 keeps it nonzero, so the generator never sticks at
            // zero.
            uint64_t state = in.ConsumeIntegral<uint64_t>() | 1;
            auto next = [&state, level] {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                // state >> 11 keeps 53 bits. Times 2^-52 that gives [0, 2), and minus 1 gives [-1,
                // 1). Scaled by a level up to FLT_MAX in double, the result stays finite after the
                // cast.
                return static_cast<float>(level * (double(state >> 11) * 0x1p-52 - 1.0));
            };
            for (uint32_t i = 0; i < n; ++i) {
                left[i] = next();
                right[i] = next();
            }
            break;
        }
        // Raw bits, with NaN and infinities replaced by FLT_MAX of the same sign. The input stays
        // finite, which the output checks require.
        default:
            for (uint32_t i = 0; i < n; ++i) {
                for (float* channel : {left, right}) {
                    const float value = std::bit_cast<float>(in.ConsumeIntegral<uint32_t>());
                    channel[i] = std::isfinite(value) ? value : std::copysign(FLT_MAX, value);
                }
            }
    }
}

// The dB meters must sit at or above -180, and the spectrum at or above -100. Every other reading
// just has to be finite.
void requireSaneReadings(const KMKernel* kernel) {
    const float levelsDb[] = {KMTruePeak(kernel), KMOutputRMS(kernel), KMOutputLUFS(kernel),
                              KMOutputPeak(kernel), KMInputPeak(kernel)};
    for (float level : levelsDb) require(std::isfinite(level) && level >= -180.0f, "level meter");
    require(std::isfinite(KMCorrelation(kernel)), "correlation");
    require(std::isfinite(KMReduction(kernel)), "gain reduction");
    // Band 16, one past the last band, is read too.
    for (uint32_t band = 0; band < 17; ++band)
        require(std::isfinite(KMDynamicReduction(kernel, band)), "dynamic reduction");
    float spectrum[64];
    KMCopySpectrum(kernel, spectrum);
    for (float level : spectrum) require(std::isfinite(level) && level >= -100.0f, "spectrum");
    // The loop bounds are inclusive, so both getters are also queried one index past their counts.
    for (uint32_t index = 0; index <= KMChainValueCount; ++index)
        require(std::isfinite(KMGet(kernel, index)), "chain value");
    for (uint32_t address = 0; address <= KMAddressCount; ++address)
        require(std::isfinite(KMAutomationGet(kernel, address)), "automation value");
    const KMAnalysis a = KMGetAnalysis(kernel);
    for (double field : {a.rms, a.peak, a.low, a.high, a.crest, a.seconds, a.lufs, a.truePeak})
        require(std::isfinite(field), "live analysis");
    // Only mono or stereo counts are accepted.
    require(a.channelCount == 1 || a.channelCount == 2, "analysis channel count");
}

// FuzzedDataProvider::ConsumeEnum needs kMaxValue to know the enum's range.
enum class Subject { kernel, player, mixer, kMaxValue = mixer };

// Consumes the first bytes of the input. The kernel gets one of seven rates; players and mixers
// get one of five.
Engine create(FuzzedDataProvider& in) {
    static constexpr double kernelRates[] = {8000, 22050, 44100, 48000, 96000, 192000, 384000};
    static constexpr double playbackRates[] = {8000, 44100, 48000, 96000, 192000};
    Engine engine;
    switch (in.ConsumeEnum<Subject>()) {
        case Subject::kernel:
            engine.kernel.reset(KMCreate(in.PickValueInArray(kernelRates)));
            require(engine.kernel != nullptr, "kernel creation");
            break;
        case Subject::player:
            // Sources of 1 to 12288 frames, three times the largest block, so a render can cross
            // the end within a few calls.
            engine.playerFrames = in.ConsumeIntegralInRange<uint64_t>(1, 3 * kMaxBlock);
            engine.player.reset(
                KMPlayerCreate(engine.playerFrames, in.PickValueInArray(playbackRates)));
            require(engine.player != nullptr, "player creation");
            break;
        case Subject::mixer:
            // One to three stems, each 1 to 8192 frames long, so stems of different lengths end at
            // different times.
            engine.stemFrames.resize(in.ConsumeIntegralInRange<size_t>(1, 3));
            for (uint64_t& frames : engine.stemFrames)
                frames = in.ConsumeIntegralInRange<uint64_t>(1, 2 * kMaxBlock);
            engine.longestStem =
                *std::max_element(engine.stemFrames.begin(), engine.stemFrames.end());
            engine.mixer.reset(KMMixerCreate(engine.stemFrames.data(),
                                             uint32_t(engine.stemFrames.size()),
                                             in.PickValueInArray(playbackRates)));
            require(engine.mixer != nullptr, "mixer creation");
            break;
    }
    return engine;
}

// The kernel a configuration call goes to: the subject's kernel, or for a mixer its master or
// one of its stems (a bad index gives none).
KMKernel* pickKernel(FuzzedDataProvider& in, Engine& engine) {
    if (engine.kernel) return engine.kernel.get();
    if (engine.player) return KMPlayerKernel(engine.player.get());
    // -1 is the master. Stems run from 0 to size - 1. -2 and indices at or past the stem count
    // must give null; with two stems, that means -2, 2, 3 and 4.
    const int32_t index = in.ConsumeIntegralInRange<int32_t>(-2, 4);
    KMKernel* kernel = KMMixerKernel(engine.mixer.get(), index);
    const bool valid = index >= -1 && index < int32_t(engine.stemFrames.size());
    // A valid index must give a kernel, and an invalid one must give null.
    require((kernel != nullptr) == valid, "mixer kernel index");
    return kernel;
}

// The calls from channels through renderStatus go to configure through the default branch of the
// main loop. The last five have their own branches there.
enum class Call {
    channels,
    reset,
    set,
    auditionMatch,
    masterOptions,
    dynamicEQ,
    eqShape,
    eqBand,
    resetMeters,
    automationSet,
    automationRamp,
    snap,
    analysis,
    renderStatus,
    audio,
    transport,
    load,
    mixerChannel,
    readings,
    kMaxValue = readings
};

// Arguments are read into locals before each call because the order in which a call's arguments
// are evaluated is unspecified in C++. Reading bytes inside one call expression could decode the
// same input differently on different compilers.
void configure(Call call, FuzzedDataProvider& in, KMKernel* k) {
    switch (call) {
        case Call::channels:
            KMConfigureChannels(k, anyInt(in));
            break;
        case Call::reset:
            KMReset(k);
            break;
        case Call::set: {
            const uint32_t index = in.ConsumeIntegralInRange<uint32_t>(0, KMChainValueCount);
            KMSet(k, index, anyFloat(in));
            break;
        }
        case Call::auditionMatch:
            KMSetAuditionMatch(k, anyInt(in));
            break;
        case Call::masterOptions: {
            const int32_t truePeak = anyInt(in), mono = anyInt(in);
            KMSetMasterOptions(k, truePeak, mono, anyFloat(in));
            break;
        }
        case Call::dynamicEQ: {
            const uint32_t band = anyBand(in);
            const int32_t dynamic = anyInt(in);
            const float threshold = anyFloat(in);
            KMSetDynamicEQ(k, band, dynamic, threshold, anyFloat(in));
            break;
        }
        case Call::eqShape: {
            const uint32_t band = anyBand(in);
            const int32_t kind = anyInt(in);
            KMSetEQShape(k, band, kind, anyInt(in));
            break;
        }
        case Call::eqBand: {
            const uint32_t band = anyBand(in);
            const int32_t enabled = anyInt(in);
            const float frequency = anyFloat(in), gain = anyFloat(in);
            KMSetEQBand(k, band, enabled, frequency, gain, anyFloat(in));
            break;
        }
        case Call::resetMeters:
            KMResetMeters(k);
            break;
        case Call::automationSet: {
            const uint32_t address = anyAddress(in);
            KMAutomationSet(k, address, anyFloat(in));
            break;
        }
        case Call::automationRamp: {
            const uint32_t address = anyAddress(in);
            const float target = anyFloat(in);
            KMAutomationRamp(k, address, target, anyRampFrames(in));
            break;
        }
        case Call::snap:
            KMSnapParameters(k);
            break;
        case Call::analysis:
            // Either start or stop, so both orders and repeats of each occur.
            in.ConsumeBool() ? KMStartAnalysis(k) : KMStopAnalysis(k);
            break;
        case Call::renderStatus:
            KMSetRenderStatus(k, anyInt(in));
            break;
        // Only reached for the calls the main loop handles itself, and those never arrive here.
        default:
            break;
    }
}

// One block of the subject's audio: the kernel processes a signal, a player or mixer renders.
void runAudio(FuzzedDataProvider& in, Engine& engine, uint32_t n) {
    // Static buffers of kMaxBlock frames, reused across inputs. Each block overwrites its first n
    // frames before they are checked.
    static std::vector<float> left(kMaxBlock), right(kMaxBlock);
    const char* what = "kernel output";
    if (engine.kernel) {
        fillSignal(in, left.data(), right.data(), n);
        // The kernel works on the same buffers, which are then checked as its output.
        KMProcess(engine.kernel.get(), left.data(), right.data(), n);
    } else if (engine.player) {
        what = "player output";
        KMPlayerRender(engine.player.get(), left.data(), right.data(), n);
        // The position may equal the length (the end) but never pass it.
        require(KMPlayerPosition(engine.player.get()) <= engine.playerFrames, "player position");
        const int32_t state = KMPlayerState(engine.player.get());
        // The state must lie between KMStopped and KMEnded inclusive.
        require(state >= KMStopped && state <= KMEnded, "player state");
    } else {
        what = "mixer output";
        KMMixerRender(engine.mixer.get(), left.data(), right.data(), n);
        require(KMMixerPosition(engine.mixer.get()) <= engine.longestStem, "mixer position");
        const int32_t state = KMMixerState(engine.mixer.get());
        require(state >= KMStopped && state <= KMEnded, "mixer state");
    }
    requireFinite(left.data(), n, what);
    requireFinite(right.data(), n, what);
}

void runTransport(FuzzedDataProvider& in, Engine& engine) {
    // 0 plays, 1 pauses, 2 stops. A kernel subject has no transport, but the byte is still
    // consumed.
    const int command = in.ConsumeIntegralInRange(0, 2);
    if (KMPlayer* player = engine.player.get()) {
        command == 0   ? KMPlayerPlay(player)
        : command == 1 ? KMPlayerPause(player)
                       : KMPlayerStop(player);
    } else if (KMMixer* mixer = engine.mixer.get()) {
        command == 0 ? KMMixerPlay(mixer) : command == 1 ? KMMixerPause(mixer) : KMMixerStop(mixer);
    }
}

// Loads one range of a source; the result says whether it fits.
void runLoad(FuzzedDataProvider& in, Engine& engine) {
    static std::vector<float> left(kMaxBlock), right(kMaxBlock);
    if (!engine.player && !engine.mixer) return;
    // A player has one source, so its index is fixed at 0 and costs no byte.
    const int32_t index = engine.mixer ? in.ConsumeIntegralInRange<int32_t>(-2, 4) : 0;
    const bool validIndex =
        engine.player || (index >= 0 && index < int32_t(engine.stemFrames.size()));
    // An invalid stem index uses length 0, so almost every offset and block count fails the fit.
    const uint64_t frames = engine.player ? engine.playerFrames
                            : validIndex  ? engine.stemFrames[index]
                                          : 0;
    const uint64_t offset = anyOffset(in, frames);
    const uint32_t n = anyBlock(in);
    fillSignal(in, left.data(), right.data(), n);
    // offset <= frames is tested first, so frames - offset cannot wrap. With frames 100 and offset
    // 90, 10 frames fit and 11 do not; offset 101 fails outright.
    const bool fits = validIndex && offset <= frames && n <= frames - offset;
    const int32_t loaded =
        engine.player
            ? KMPlayerLoad(engine.player.get(), left.data(), right.data(), offset, n)
            : KMMixerLoad(engine.mixer.get(), index, left.data(), right.data(), offset, n);
    // The load must report 1 exactly when the range fits and 0 otherwise.
    require(loaded == int32_t(fits), "load result");
}

void runMixerChannel(FuzzedDataProvider& in, Engine& engine) {
    if (!engine.mixer) return;
    // Same index range as pickKernel, so -1, -2 and indices past the stems are also handed to the
    // mixer.
    const int32_t index = in.ConsumeIntegralInRange<int32_t>(-2, 4);
    const float level = anyFloat(in), pan = anyFloat(in);
    const int32_t mute = anyInt(in), solo = anyInt(in);
    KMMixerChannel(engine.mixer.get(), index, level, pan, mute, solo, anyInt(in));
}

} // namespace

// create takes the first bytes; every later byte drives calls until the input runs out. A call
// that runs short gets the provider's default values and still runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Engine engine = create(in);
    uint64_t framesLeft = kFrameBudget;
    while (in.remaining_bytes() > 0) {
        const Call call = in.ConsumeEnum<Call>();
        switch (call) {
            case Call::audio: {
                // Blocks are cut to the frames left in the budget, so once it is spent every audio
                // call renders 0 frames.
                const uint32_t n = uint32_t(std::min<uint64_t>(anyBlock(in), framesLeft));
                framesLeft -= n;
                runAudio(in, engine, n);
                break;
            }
            case Call::transport:
                runTransport(in, engine);
                break;
            case Call::load:
                runLoad(in, engine);
                break;
            case Call::mixerChannel:
                runMixerChannel(in, engine);
                break;
            case Call::readings:
                // For a mixer, the picked index may be invalid, which gives null, and nothing is
                // read then.
                if (const KMKernel* kernel = pickKernel(in, engine)) requireSaneReadings(kernel);
                break;
            default:
                // The configuration calls. A null kernel from an invalid mixer index skips the
                // call.
                if (KMKernel* kernel = pickKernel(in, engine)) configure(call, in, kernel);
        }
    }
    // Final checks on every kernel the subject owns, whatever the sequence left behind.
    if (engine.kernel) requireSaneReadings(engine.kernel.get());
    if (engine.player) requireSaneReadings(KMPlayerKernel(engine.player.get()));
    if (engine.mixer) {
        // The loop starts at -1 for the master, then checks each stem.
        for (int32_t index = -1; index < int32_t(engine.stemFrames.size()); ++index)
            requireSaneReadings(KMMixerKernel(engine.mixer.get(), index));
    }
    return 0;
}
