// The bundle in an in-process host on liblilv (the library real hosts use), exercised the ways
// hosts differ: sample rates and block sizes, hostile input, state save and restore through
// lilv's own serialiser, unconnected and aliased ports, and an allocation trap around run().
#include "AllocationCounter.h"
#include "KMEngine.h"
#include "PluginPorts.h"
#include "PluginTestSupport.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <cstring>
#include <limits>
#include <map>

namespace kovix::test {
namespace {

using lv2host::Plugin;

// Loud (12 dB over full scale), a burst of NaN and infinities, loud again, then a long silence
// in which envelopes and filter states decay.
Audio hostileSignal(double rate, size_t channels) {
    // One twentieth of a second of frames, so at 48000 Hz part is 2400 and the whole signal is 6 ×
    // 2400 = 14400 frames.
    const size_t part = static_cast<size_t>(rate * 0.05);
    Audio audio = noiseAndTone(rate, 6 * part, channels, 4.0f);
    for (auto& channel : audio.channels) {
        // Frames part to part + part/4 (2400 to 2999 at 48000 Hz) are overwritten: f % 3 gives NaN
        // for two frames in three and infinity for the rest, its sign set by parity, so frame 2400
        // is minus infinity and 2403 plus infinity.
        for (size_t f = part; f < part + part / 4; ++f)
            channel[f] = f % 3 ? std::numeric_limits<float>::quiet_NaN()
                               : std::numeric_limits<float>::infinity() * (f % 2 ? 1 : -1);
        // Everything from 3 × part (frame 7200 at 48000 Hz) is zeroed, so the last half of the
        // signal is silence after the second loud stretch.
        std::fill(channel.begin() + 3 * part, channel.end(), 0.0f);
    }
    return audio;
}

TEST(PluginInHost, SweepsRatesAndBlockSizesWithFiniteNormalOutputBelowTheCeiling) {
    // About 0.8913 in linear amplitude, the bound every output sample is checked against.
    const float ceiling = std::pow(10.0f, -1.0f / 20.0f); // the new session's -1 dB
    // Two layouts, five rates and five block sizes make 50 runs, each with a fresh plug-in so no
    // state carries over.
    for (const auto& uri : {kStereo, kMono})
        for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0})
            for (uint32_t block : {1u, 64u, 512u, 4096u, 8192u}) {
                // Names the combination in any failure message.
                SCOPED_TRACE(uri + " at " + std::to_string(rate) + " Hz, block " +
                             std::to_string(block));
                Plugin plugin(bundleWorld(), uri, rate, block);
                const Audio input = hostileSignal(rate, plugin.audioInputs());
                const Audio output = plugin.process(input, block).output;
                // The reported latency must be the floor of rate × 0.005 frames, e.g. 220 at 44100
                // Hz and 40 at 8000 Hz.
                EXPECT_EQ(plugin.latency(), std::floor(rate * 0.005));
                float peak = 0;
                size_t bad = 0;
                for (const auto& channel : output.channels)
                    for (float x : channel) {
                        // NaN, infinities and subnormals are counted together; the bool adds 0 or
                        // 1.
                        bad += !std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL;
                        peak = std::max(peak, std::fabs(x));
                    }
                EXPECT_EQ(bad, 0u);
                // The lower bound is about 0.446, so an output that had gone quiet would fail
                // here.
                EXPECT_GT(peak, 0.5f * ceiling); // it rendered
                // The 1.0001 factor allows for float rounding right at the ceiling.
                EXPECT_LE(peak, ceiling * 1.0001f);
                // Only the last left sample is checked, deep in the silence after the NaN burst,
                // where state poisoned by the burst would still show.
                EXPECT_EQ(output.channels[0].back(), 0.0f); // the silence came out as silence
            }
}

TEST(PluginInHost, RefusesRatesTheEngineCannotRun) {
    // One rate below 8000 Hz and one above 192000 Hz; construction must throw runtime_error, and
    // the streamed rate labels a failure.
    for (double rate : {4000.0, 400000.0})
        EXPECT_THROW(Plugin(bundleWorld(), kStereo, rate, 64), std::runtime_error) << rate;
}

TEST(PluginInHost, CallsLongerThanTheMaximumAreSplitSeamlessly) {
    // 48000 frames: 750 calls of 64 frames, or five calls of 8192 and a shorter last one.
    const Audio input = noiseAndTone(48000, 48000, 2, 1.0f);
    // A host that announces no block length: the plug-in renders at most 4096 frames at a time.
    Plugin unannounced(bundleWorld(), kStereo, 48000, 8192, false);
    Plugin small(bundleWorld(), kStereo, 48000, 64);
    // Both instances get the same makeup of 4, so only how the calls are cut differs.
    for (Plugin* p : {&unannounced, &small}) p->setControl("makeup", 4);
    // Exact equality: any seam where an 8192-frame call is cut into pieces would change samples
    // and fail.
    EXPECT_TRUE(
        sameSamples(unannounced.process(input, 8192).output, small.process(input, 64).output));
}

TEST(PluginInHost, InPlaceProcessingEqualsSeparateBuffers) {
    for (const auto& uri : {kStereo, kMono}) {
        // Two instances with identical settings; only how their buffers are connected differs.
        Plugin separate(bundleWorld(), uri, 48000, 256), aliased(bundleWorld(), uri, 48000, 256);
        const Audio input = noiseAndTone(48000, 24000, separate.audioInputs(), 1.0f);
        // The third argument true runs with input and output buffers aliased; the results must
        // match bit for bit.
        EXPECT_TRUE(sameSamples(separate.process(input, 256).output,
                                aliased.process(input, 256, true).output))
            << uri;
    }
}

TEST(PluginInHost, UnconnectedPortsNeitherCrashNorLeakSound) {
    Plugin plugin(bundleWorld(), kStereo, 48000, 512);
    // After this call every audio port points at the wrapper's buffers; the lines below override
    // four of them directly.
    plugin.process(noiseAndTone(48000, 512, 2, 1.0f), 512); // connects the audio ports
    LilvInstance* instance = plugin.instance();
    // Outputs start at 1.0, so a run that wrote nothing would leave non-zero samples and fail the
    // checks.
    std::vector<float> in(512, 0.5f), outLeft(512, 1.0f), outRight(512, 1.0f);
    // The left input is null while the right input carries a steady 0.5.
    lilv_instance_connect_port(instance, plugin::audioInputPort(0), nullptr);
    lilv_instance_connect_port(instance, plugin::audioInputPort(1), in.data());
    lilv_instance_connect_port(instance, plugin::audioOutputPort(2, 0), outLeft.data());
    lilv_instance_connect_port(instance, plugin::audioOutputPort(2, 1), outRight.data());
    lilv_instance_run(instance, 512);
    // With one input unconnected, both outputs must be all zeros, not only the left one.
    EXPECT_EQ(std::count(outLeft.begin(), outLeft.end(), 0.0f), 512); // no input: silent output
    EXPECT_EQ(std::count(outRight.begin(), outRight.end(), 0.0f), 512);

    // Without outputs, and without a control, the rest still runs.
    lilv_instance_connect_port(instance, plugin::audioInputPort(0), in.data());
    // The left output and the control on port 5 are now null; the right output still points at
    // outRight, which holds zeros from the last run.
    lilv_instance_connect_port(instance, plugin::audioOutputPort(2, 0), nullptr);
    lilv_instance_connect_port(instance, 5, nullptr); // makeup
    lilv_instance_run(instance, 512);
    // A non-zero last sample shows this run still wrote the right output despite the null ports.
    EXPECT_NE(outRight[511], 0.0f);
}

TEST(PluginInHost, RunAllocatesNothingWhileControlsChangeAndCallsAreSplit) {
    // No announced block length, so each 8192-frame run is longer than the 4096-frame maximum and
    // has to be split inside the plug-in.
    Plugin plugin(bundleWorld(), kStereo, 48000, 8192, false);
    // A warm-up call, so any first-run setup is done before allocations are counted.
    plugin.process(noiseAndTone(48000, 8192, 2, 1.0f), 8192);
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(plugin.instance(), LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    // The trap sees the plug-in module's own allocations: saving its state allocates.
    const auto store = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
        return LV2_STATE_SUCCESS;
    };
    // Save must count more than zero allocations: this shows the counter sees allocations made
    // inside the plug-in module, so the zero checked below means none happened, not that they went
    // unseen.
    EXPECT_GT(countAllocations([&] {
                  state->save(lilv_instance_get_handle(plugin.instance()), store, nullptr, 0,
                              nullptr);
              }).allocations,
              0);

    const AllocationCount counted = countAllocations([&] {
        // Eight 8192-frame runs, each after changing the makeup, an EQ gain and bypass, which
        // flips between 0 and 1.
        for (int i = 0; i < 8; ++i) {
            plugin.setControl("makeup", static_cast<float>(i));
            plugin.setControl("eq3_1", -static_cast<float>(i));
            plugin.setControl("bypass", static_cast<float>(i % 2));
            lilv_instance_run(plugin.instance(), 8192);
        }
    });
    // The control writes are inside the counted region too, so neither they nor the split runs may
    // allocate.
    EXPECT_EQ(counted.allocations, 0);
}

// ---- Saved state --------------------------------------------------------------------------

struct PortValues {
    // The plug-in whose controls are read or written.
    Plugin* plugin;
    // Holds the value portValue returns by address, so the pointer stays valid after the callback
    // returns, which a local would not.
    float slot = 0;
};

// Called by lilv for each port while it builds a state; it reports the control as a 4-byte atom
// Float.
const void* portValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
    auto& values = *static_cast<PortValues*>(user);
    // Each call overwrites the same single slot.
    values.slot = values.plugin->control(symbol);
    *size = sizeof(float);
    *type = bundleWorld().urids().map(LV2_ATOM__Float);
    return &values.slot;
}

void setPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
    // Only 4-byte floats are applied; a value of any other type or size is dropped without error.
    if (type == bundleWorld().urids().map(LV2_ATOM__Float) && size == sizeof(float))
        static_cast<PortValues*>(user)->plugin->setControl(symbol,
                                                           *static_cast<const float*>(value));
}

// Builds a state from the instance with no directories and flags 0; the caller owns the result and
// frees it with lilv_state_free.
LilvState* saveState(Plugin& plugin) {
    PortValues values{&plugin};
    auto& urids = bundleWorld().urids();
    return lilv_state_new_from_instance(plugin.description(), plugin.instance(), urids.uridMap(),
                                        nullptr, nullptr, nullptr, nullptr, portValue, &values, 0,
                                        nullptr);
}

std::string stateText(LilvState* state) {
    auto& urids = bundleWorld().urids();
    // Serialises the state under a fixed subject URI with no base URI.
    char* text = lilv_state_to_string(bundleWorld().lilv(), urids.uridMap(), urids.uridUnmap(),
                                      state, "urn:kovixmaster:test:state", nullptr);
    // A null result becomes an empty string, so the comparisons below still run.
    std::string result = text ? text : "";
    // lilv allocated the text, so lilv frees it.
    lilv_free(text);
    return result;
}

TEST(PluginState, SaveRestoreSaveGivesIdenticalBytes) {
    Plugin edited(bundleWorld(), kStereo, 48000, 512);
    // A std::map, so the settings are applied in the same key order on every run.
    for (const auto& [symbol, value] : std::map<std::string, float>{{"makeup", 3},
                                                                    {"eq2_1", -4},
                                                                    {"eq9_3", 1},
                                                                    {"eqCount", 9},
                                                                    {"pluginRole", 1},
                                                                    {"compressorAttack", 25}})
        edited.setControl(symbol, value);
    // One run, so the unit has taken the values before the save.
    edited.process(noiseAndTone(48000, 512, 2, 1.0f), 512);
    LilvState* saved = saveState(edited);
    ASSERT_NE(saved, nullptr);
    const std::string first = stateText(saved);
    // Both keys must appear in the text, so parameters and session are each in the saved state.
    EXPECT_NE(first.find("KMSession"), std::string::npos);
    EXPECT_NE(first.find("KMParameters"), std::string::npos);

    Plugin restored(bundleWorld(), kStereo, 48000, 512);
    PortValues values{&restored};
    // Restores into a new instance, with port values going through setPortValue into its controls.
    lilv_state_restore(saved, restored.instance(), setPortValue, &values, 0, nullptr);
    LilvState* again = saveState(restored);
    // Saving the restored instance must give the same text byte for byte.
    EXPECT_EQ(stateText(again), first);

    // And not because every save looks alike: a fresh instance saves something else.
    Plugin fresh(bundleWorld(), kStereo, 48000, 512);
    LilvState* other = saveState(fresh);
    EXPECT_NE(stateText(other), first);
    // All three states belong to the test and are freed here.
    for (LilvState* s : {saved, again, other}) lilv_state_free(s);
}

// A host that saves before it has ever run the plug-in (a project saved right after controls
// were set) and opens that project in a new instance: the controls' values, not the unit's
// untouched ones, are in the state and in the sound. A chain value ("KMParameters" and
// "KMSession") and a band, which only "KMSession" carries: band 4 moved to the test tone's
// 1 kHz and raised there by 6 dB.
TEST(PluginState, ControlsSetBeforeAnyRunAreSavedAndHeardAfterRestore) {
    // Half a second of stereo at 48000 Hz, filled below with a 1 kHz sine of peak 0.01 on both
    // channels.
    Audio quiet{48000, {std::vector<float>(24000), std::vector<float>(24000)}};
    for (size_t f = 0; f < quiet.frames(); ++f)
        quiet.channels[0][f] = quiet.channels[1][f] =
            0.01f * static_cast<float>(std::sin(2 * M_PI * 1000 * f / 48000.0));
    Plugin plain(bundleWorld(), kStereo, 48000, 512);
    // RMS of the second half only, from frame 12000, after the processing has settled.
    const double plainDb = rmsDb(plain.process(quiet, 512).output.channels[0], 12000);

    Plugin edited(bundleWorld(), kStereo, 48000, 512);
    edited.setControl("input", 4.5f);
    edited.setControl("eq4_0", 1000);
    edited.setControl("eq4_1", 6);
    // Saved without any run, so only the control ports hold the new values.
    LilvState* saved = saveState(edited);
    ASSERT_NE(saved, nullptr);

    Plugin reopened(bundleWorld(), kStereo, 48000, 512);
    PortValues values{&reopened};
    lilv_state_restore(saved, reopened.instance(), setPortValue, &values, 0, nullptr);
    // Freed at once; from here on only the reopened instance is checked.
    lilv_state_free(saved);
    EXPECT_EQ(reopened.control("input"), 4.5f);
    const double reopenedDb = rmsDb(reopened.process(quiet, 512).output.channels[0], 12000);
    // The input gain of 4.5 dB plus the band's 6 dB at the tone's frequency: 4.5 + 6 = 10.5 dB
    // above the untouched instance, within 0.05 dB.
    EXPECT_NEAR(reopenedDb - plainDb, 10.5, 0.05);
}

// A host's store, as the plug-in's own save and restore calls see it.
class StateStore {
public:
    void put(const char* key, std::vector<uint8_t> bytes, const char* type) {
        // Key and type are mapped to URIDs; a second put under the same key replaces the first.
        values_[urid(key)] = {std::move(bytes), urid(type)};
    }
    void putFloats(const char* key, std::vector<float> numbers) {
        // The atom vector body (child size and child type, 8 bytes) followed by the floats: nine
        // floats make 8 + 36 = 44 bytes.
        std::vector<uint8_t> bytes(sizeof(LV2_Atom_Vector_Body) + numbers.size() * sizeof(float));
        const LV2_Atom_Vector_Body header{sizeof(float), urid(LV2_ATOM__Float)};
        std::memcpy(bytes.data(), &header, sizeof header);
        std::memcpy(bytes.data() + sizeof header, numbers.data(), numbers.size() * sizeof(float));
        put(key, std::move(bytes), LV2_ATOM__Vector);
    }
    std::vector<float> floats(const char* key) const {
        const auto& bytes = values_.at(urid(key)).first;
        // Reverses putFloats by skipping the header and reading the rest as floats, so 44 bytes
        // give 9; at() throws if the key was never stored.
        std::vector<float> numbers((bytes.size() - sizeof(LV2_Atom_Vector_Body)) / sizeof(float));
        std::memcpy(numbers.data(), bytes.data() + sizeof(LV2_Atom_Vector_Body),
                    numbers.size() * sizeof(float));
        return numbers;
    }
    std::string text(const char* key) const {
        const auto& bytes = values_.at(urid(key)).first;
        // The raw bytes as text, with no terminator needed.
        return {bytes.begin(), bytes.end()};
    }

    // Has the LV2 store signature: copies the value's bytes into the map under its key along with
    // its type; flags are ignored.
    static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value,
                                  size_t size, uint32_t type, uint32_t) {
        const auto* bytes = static_cast<const uint8_t*>(value);
        static_cast<StateStore*>(handle)->values_[key] = {{bytes, bytes + size}, type};
        return LV2_STATE_SUCCESS;
    }
    // Has the LV2 retrieve signature: returns nullptr for an absent key, otherwise a pointer into
    // the stored bytes, valid until that key is stored again or the store is destroyed.
    static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                uint32_t* flags) {
        auto& values = static_cast<StateStore*>(handle)->values_;
        const auto found = values.find(key);
        if (found == values.end()) return nullptr;
        *size = found->second.first.size();
        *type = found->second.second;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.first.data();
    }

private:
    static uint32_t urid(const char* uri) { return bundleWorld().urids().map(uri); }
    // Key URID mapped to the value's bytes and its type URID.
    std::map<uint32_t, std::pair<std::vector<uint8_t>, uint32_t>> values_;
};

TEST(PluginState, RestoreTranslatesHostValuesAndIgnoresUnusableOnes) {
    using plugin::kStateParametersKey, plugin::kStateSessionKey;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Used alone in one case and next to an unusable session in another.
    const std::vector<float> nine = {2, 1, -1, -20, 2, 999, nan, 80, 0}; // makeup 999, ceiling NaN
    const auto bytesOf = [](std::string text) {
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    // Exactly size bytes: a brace, size − 2 spaces and a brace; the 1,999,999-byte session applies
    // and the 2,000,000-byte one is ignored, so the size bound lies between them.
    const auto padded = [&](size_t size) {
        return bytesOf("{" + std::string(size - 2, ' ') + "}");
    };
    struct Case {
        const char* name;
        std::function<void(StateStore&)> fill;
        float makeup, ceiling; // what the unit holds afterwards (the edited makeup is 5)
        const char* role;      // the session's pluginRole afterwards
    };
    // Every case starts from makeup 5, ceiling -3 and role Stem, so a case whose values are
    // ignored expects those three unchanged.
    const std::vector<Case> cases = {
        {"nine floats, clamped and defaulted",
         [&](StateStore& s) { s.putFloats(kStateParametersKey, nine); }, 24, -1,
         "\"pluginRole\":\"Master\""},
        {"eight floats ignored",
         [&](StateStore& s) {
             // One float short of nine, so the whole vector is rejected rather than partly
             // applied.
             s.putFloats(kStateParametersKey, {1, 2, 3, 4, 5, 6, 7, 8});
         },
         5, -3, "\"pluginRole\":\"Stem\""},
        {"numbers as text ignored",
         [&](StateStore& s) { s.put(kStateParametersKey, bytesOf("1 2 3"), LV2_ATOM__String); }, 5,
         -3, "\"pluginRole\":\"Stem\""},
        {"a session of the wrong type is present but unusable",
         [&](StateStore& s) {
             // The parameters still apply here, but the role stays Stem, where the same parameters
             // alone give Master.
             s.putFloats(kStateParametersKey, nine);
             s.put(kStateSessionKey, {1, 0, 0, 0}, LV2_ATOM__Int);
         },
         24, -1, "\"pluginRole\":\"Stem\""},
        {"a session just under the size bound applies",
         [&](StateStore& s) { s.put(kStateSessionKey, padded(1'999'999), LV2_ATOM__Chunk); }, 0, -1,
         "\"pluginRole\":\"Master\""},
        {"an oversized session is ignored",
         [&](StateStore& s) { s.put(kStateSessionKey, padded(2'000'000), LV2_ATOM__Chunk); }, 5, -3,
         "\"pluginRole\":\"Stem\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh instance per case, so no restore carries into the next case.
        Plugin plugin(bundleWorld(), kStereo, 48000, 64);
        plugin.setControl("makeup", 5);
        plugin.setControl("ceiling", -3);
        plugin.setControl("pluginRole", 1);
        // One run, so the unit holds the edited values before the restore.
        plugin.process(noiseAndTone(48000, 64, 2, 0.1f), 64);
        const auto* state = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(plugin.instance(), LV2_STATE__interface));
        StateStore given, saved;
        c.fill(given);
        LV2_Handle handle = lilv_instance_get_handle(plugin.instance());
        // Restore reads only from given, and save writes into the separate store saved, so the
        // checks see what the plug-in kept, not what it was handed.
        ASSERT_EQ(state->restore(handle, StateStore::retrieve, &given, 0, nullptr),
                  LV2_STATE_SUCCESS);
        ASSERT_EQ(state->save(handle, StateStore::store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
        const auto parameters = saved.floats(kStateParametersKey);
        // The size is checked before the vector is indexed by the KMMakeup and KMCeiling
        // constants.
        ASSERT_EQ(parameters.size(), 9u);
        EXPECT_EQ(parameters[KMMakeup], c.makeup);
        EXPECT_EQ(parameters[KMCeiling], c.ceiling);
        // On failure, the whole session text is printed.
        EXPECT_NE(saved.text(kStateSessionKey).find(c.role), std::string::npos)
            << saved.text(kStateSessionKey);
    }
}

} // namespace
} // namespace kovix::test
