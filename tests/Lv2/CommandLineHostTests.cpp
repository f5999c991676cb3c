// The bundle in the real command-line hosts of the LV2 tools: lv2info and sord_validate read
// its Turtle, lv2apply renders through it one frame per run() (compared with an in-process
// render of the effect unit), lv2bench drives it with blocks longer than its maximum, also
// under valgrind.
#include "MasterAudioUnit.h"
#include "ParameterTable.h"
#include "PluginPorts.h"
#include "PluginTestSupport.h"

#include <fstream>
#include <map>
#include <sstream>

namespace kovix::test {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// The effect unit itself, outside any host, rendering one frame per call like lv2apply.
Audio renderInProcess(const Audio& input, const Settings& settings) {
    // Builds the plug-in's effect unit directly, with nothing between it and these calls.
    audiounit::MasterAudioUnit unit({}, std::make_shared<platform::ManualScheduler>());
    const auto channels = static_cast<uint32_t>(input.channels.size());
    // Both busses take the input's rate and channel count before resources are allocated.
    unit.inputBusses()[0].setFormat(platform::standardFormat(input.sampleRate, channels));
    unit.outputBusses()[0].setFormat(platform::standardFormat(input.sampleRate, channels));
    unit.allocateRenderResources();
    // Each LV2 symbol is matched against the descriptions' identifiers and the value parsed with
    // stof. A symbol that matches none is passed over.
    for (const auto& [symbol, value] : settings)
        for (const auto& d : audiounit::parameterDescriptions())
            if (d.spec.identifier == symbol)
                unit.parameterTree()->parameter(d.spec.address)->setValue(std::stof(value));
    const platform::RenderBlock render = unit.internalRenderBlock();
    // The output starts as a copy of the input, so each channel already has its length. Rendering
    // writes through buffers pointing into it.
    Audio output = input;
    size_t frame = 0;
    // Called from inside the render. It copies the current frame of each input channel into the
    // buffer the unit offers, and a single sample suffices because every render is one frame.
    const platform::PullInputBlock pull = [&](platform::RenderActionFlags*,
                                              const platform::AudioTimeStamp&, uint32_t, int64_t,
                                              platform::AudioBufferList& list) {
        for (uint32_t c = 0; c < list.bufferCount; ++c)
            list.buffers[c].data[0] = input.channels[c][frame];
        return platform::noErr;
    };
    for (; frame < input.frames(); ++frame) {
        platform::AudioBuffer buffers[2];
        for (uint32_t c = 0; c < channels; ++c)
            buffers[c] = {1, 4, output.channels[c].data() + frame};
        platform::AudioBufferList list{channels, buffers};
        platform::RenderActionFlags flags = 0;
        // The frame index is the timestamp, and exactly one frame is rendered per call, as
        // lv2apply does.
        EXPECT_EQ(render(&flags, {static_cast<double>(frame)}, 1, 0, list, nullptr, &pull),
                  platform::noErr);
    }
    return output;
}

class Lv2Apply : public ::testing::Test {
protected:
    // Writes the input as a float WAV in the scratch folder, runs lv2apply with one -c option per
    // control, and reads back its output file.
    Audio apply(const std::string& uri, const Audio& input, const Settings& settings) {
        const std::string in = scratch / "in.wav", out = scratch / "out.wav";
        lv2host::writeFloatWav(in, input);
        std::string command = "lv2apply -i '" + in + "' -o '" + out + "'";
        for (const auto& [symbol, value] : settings) command += " -c " + symbol + " " + value;
        const auto result = runCommand(command + " '" + uri + "'");
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return lv2host::readWav(out);
    }
    ScratchFolder scratch;
};

TEST_F(Lv2Apply, OutputEqualsTheUnitRenderedInProcessFrameByFrame) {
    // Edits that span the compressor, several EQ band fields, makeup, width and the band count, so
    // a mismatch in any of them shows up.
    const Settings edited = {{"threshold", "-30"},   {"ratio", "4"},           {"eq1_1", "6"},
                             {"eq3_6", "1"},         {"eq3_1", "5"},           {"makeup", "3"},
                             {"stereoWidth", "150"}, {"eqCount", "9"},         {"eq8_4", "1"},
                             {"eq8_0", "60"},        {"compressorAttack", "2"}};
    for (const auto& [uri, settings] : std::vector<std::pair<std::string, Settings>>{
             {kStereo, {}}, {kStereo, edited}, {kMono, edited}}) {
        SCOPED_TRACE(uri + " with " + std::to_string(settings.size()) + " settings");
        // 12000 frames at 48 kHz is a quarter second, with one channel for the mono plug-in.
        const Audio input = noiseAndTone(48000, 12000, uri == kMono ? 1 : 2, 1.5f);
        const Audio hosted = apply(uri, input, settings);
        // sameSamples is compared against the in-process render of the same input and settings.
        EXPECT_TRUE(sameSamples(hosted, renderInProcess(input, settings)));
    }
}

TEST_F(Lv2Apply, BypassGivesTheInputDelayedByTheLatency) {
    const Audio input = noiseAndTone(48000, 9600, 2, 0.9f);
    const Audio output = apply(kStereo, input, {{"bypass", "1"}});
    // The first 240 output frames must be exactly zero, and every later frame must equal the input
    // 240 frames earlier, on both channels.
    const size_t latency = 240; // 5 ms at 48 kHz
    size_t differing = 0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t f = 0; f < input.frames(); ++f)
            differing +=
                output.channels[c][f] != (f < latency ? 0.0f : input.channels[c][f - latency]);
    EXPECT_EQ(differing, 0u);
}

TEST_F(Lv2Apply, MakeupOfSixDecibelsRaisesSteadyRmsBySix) {
    // One second of a 1 kHz sine at amplitude 0.03.
    Audio input{48000, {std::vector<float>(48000), std::vector<float>(48000)}};
    for (size_t f = 0; f < input.frames(); ++f)
        input.channels[0][f] = input.channels[1][f] =
            0.03f * static_cast<float>(std::sin(2 * M_PI * 1000 * f / 48000.0));
    const Audio plain = apply(kStereo, input, {}),
                raised = apply(kStereo, input, {{"makeup", "6"}});
    for (size_t c = 0; c < 2; ++c)
        EXPECT_NEAR(rmsDb(raised.channels[c], 24000) - rmsDb(plain.channels[c], 24000), 6.0, 0.01);
}

TEST_F(Lv2Apply, NaNAndOutOfRangeControlsActAsTheStoreClampsThem) {
    const Audio input = noiseAndTone(48000, 4800, 2, 2.0f); // loud: the limiter works
    const Audio defaults = apply(kStereo, input, {});
    struct Case {
        Settings given, clamped;
    };
    // Each given setting must render exactly like its clamped counterpart. For example, ceiling 5
    // acts as 0 and eqCount 0.4 acts as 1. In the last case, NaN and -inf must act as if nothing
    // were set.
    const std::vector<Case> cases = {
        {{{"ceiling", "5"}}, {{"ceiling", "0"}}},
        {{{"ratio", "100"}}, {{"ratio", "6"}}},
        {{{"input", "-100"}}, {{"input", "-24"}}},
        {{{"eq1_4", "2.5"}}, {{"eq1_4", "3"}}},
        {{{"eqCount", "0.4"}, {"eq2_1", "9"}}, {{"eqCount", "1"}, {"eq2_1", "9"}}},
        {{{"makeup", "nan"}, {"eq2_0", "-inf"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given[0].first + " " + c.given[0].second);
        const Audio clamped = apply(kStereo, input, c.clamped);
        EXPECT_TRUE(sameSamples(apply(kStereo, input, c.given), clamped));
        // A clamped render that differs from the defaults shows the control really took effect
        // rather than being dropped.
        if (!c.clamped.empty()) {
            EXPECT_FALSE(sameSamples(clamped, defaults)); // the control took effect
        }
    }
}

// ---- lv2info and sord_validate ---------------------------------------------------------------

struct ListedPort {
    // Parsed from the "Symbol" and "Name" lines of one port block.
    std::string symbol, name;
    std::map<std::string, double> numbers; // Minimum, Maximum, Default
    std::string text;                      // the whole block
};

// Strips only spaces and tabs. A line that is blank or whitespace gives "".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string::npos
               ? ""
               : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The port blocks of lv2info's listing: "Port N:" opens one; "Key: value" lines fill it.
std::vector<ListedPort> listedPorts(const std::string& info) {
    std::vector<ListedPort> ports;
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        const std::string text = trimmed(line);
        // A line that starts with "Port " and ends with ':' opens a new block. Lines before the
        // first block are skipped.
        if (text.rfind("Port ", 0) == 0 && text.back() == ':') {
            ports.emplace_back();
            continue;
        }
        if (ports.empty()) continue;
        // Every line of the block is kept, including those without a colon, so flags such as
        // #toggled can be searched for later.
        ports.back().text += text + "\n";
        const auto colon = text.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = text.substr(0, colon), value = trimmed(text.substr(colon + 1));
        if (key == "Symbol") {
            ports.back().symbol = value;
        } else if (key == "Name") {
            ports.back().name = value;
        } else if (key == "Minimum" || key == "Maximum" || key == "Default") {
            // stod throws if lv2info prints something other than a number here, and that fails the
            // test.
            ports.back().numbers[key] = std::stod(value);
        }
    }
    return ports;
}

TEST(Lv2Info, ListsBothPluginsWithTheParameterPortsInTreeOrder) {
    const auto listed = runCommand("lv2ls");
    EXPECT_NE(listed.output.find(kStereo), std::string::npos);
    EXPECT_NE(listed.output.find(kMono), std::string::npos);
    for (const auto& [uri, channels] : {std::pair{kStereo, 2u}, std::pair{kMono, 1u}}) {
        SCOPED_TRACE(uri);
        const auto info = runCommand("lv2info '" + uri + "'");
        ASSERT_EQ(info.exitCode, 0) << info.output;
        // The latency line must appear exactly as written.
        EXPECT_NE(info.output.find("Has latency:       yes, reported by port 159"),
                  std::string::npos);
        EXPECT_NE(info.output.find("lv2core#hardRTCapable"), std::string::npos);
        EXPECT_NE(info.output.find("state#interface"), std::string::npos);
        const auto ports = listedPorts(info.output);
        // The first table.size() ports must match the parameter table one by one, in its order.
        ASSERT_EQ(ports.size(), plugin::portCount(channels));
        const auto table = audiounit::parameterDescriptions();
        for (size_t i = 0; i < table.size(); ++i) {
            const auto& spec = table[i].spec;
            const auto& port = ports[i];
            SCOPED_TRACE(spec.identifier);
            EXPECT_EQ(port.symbol, spec.identifier);
            EXPECT_EQ(port.name, spec.displayName);
            EXPECT_NEAR(port.numbers.at("Minimum"), spec.minValue, 1e-6);
            EXPECT_NEAR(port.numbers.at("Maximum"), spec.maxValue, 1e-6);
            EXPECT_NEAR(port.numbers.at("Default"), table[i].initialValue, 1e-6);
            EXPECT_EQ(port.text.find("#toggled") != std::string::npos,
                      spec.unit == platform::ParameterUnit::boolean);
            EXPECT_EQ(port.text.find("#integer") != std::string::npos,
                      spec.unit == platform::ParameterUnit::indexed);
            // Each value label must appear as its number with ".0". With minValue 0 and strings
            // {"A", "B"}, the listing must hold 0.0 = "A" and 1.0 = "B".
            for (size_t k = 0; k < spec.valueStrings.size(); ++k)
                EXPECT_NE(port.text.find(std::to_string(k + static_cast<size_t>(spec.minValue)) +
                                         ".0 = \"" + spec.valueStrings[k] + "\""),
                          std::string::npos);
        }
        EXPECT_EQ(ports[plugin::kLatencyPort].symbol, "latency");
        // The last port is the right output for stereo and the single output for mono.
        EXPECT_EQ(ports.back().symbol, channels == 2 ? "out_r" : "out");
    }
}

// sord_validate's closing count ("Found N errors among ..."); -1 when it is missing.
int errorsFound(const std::string& report) {
    // Takes the last "Found " in the report and parses the number just past its six characters. A
    // report without one gives -1.
    const auto found = report.rfind("Found ");
    return found == std::string::npos ? -1 : std::atoi(report.c_str() + found + 6);
}

TEST(SordValidate, AcceptsTheBundleAgainstTheLv2Schemas) {
    std::string schemas;
    // All LV2 schema files of these bundles under /usr/lib/lv2, given to the validator by glob.
    for (const char* bundle : {"schemas", "core", "units", "port-props", "state", "options",
                               "buf-size", "urid", "atom", "ui", "instance-access"})
        schemas += " /usr/lib/lv2/" + std::string(bundle) + ".lv2/*.ttl";
    // The schemas themselves carry a few complaints; the bundle must add none.
    const auto alone = runCommand("sord_validate" + schemas);
    const auto withBundle =
        runCommand("sord_validate" + schemas + " '" KM_LV2_BUNDLE_FOLDER "'/kovixmaster.lv2/*.ttl");
    // The count for the schemas alone must parse, or the comparison below would mean nothing.
    ASSERT_GE(errorsFound(alone.output), 0) << alone.output;
    // Adding the bundle must add no errors, and the output must never mention it.
    EXPECT_EQ(errorsFound(withBundle.output), errorsFound(alone.output)) << withBundle.output;
    EXPECT_EQ(withBundle.output.find("kovixmaster"), std::string::npos) << withBundle.output;
}

// ---- lv2bench --------------------------------------------------------------------------------

TEST(Lv2Bench, RunsBlocksLongerThanTheMaximum) {
    for (const auto& uri : {kStereo, kMono}) {
        // Blocks of 8192 frames, 65536 frames in all, through both plug-ins.
        const auto result = runCommand("lv2bench -b 8192 -n 65536 '" + uri + "'");
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find(uri), std::string::npos) << result.output;
    }
}

TEST(Lv2Bench, RunsCleanUnderValgrind) {
    // A non-empty KM_HOST_ENVIRONMENT marks a sanitizer build.
    if (std::string(KM_HOST_ENVIRONMENT).size())
        GTEST_SKIP() << "sanitizer build: valgrind cannot run it";
    const auto result =
        runCommand("valgrind -q --error-exitcode=99 lv2bench -b 8192 -n 16384 '" + kStereo + "'");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(kStereo), std::string::npos) << result.output;
}

} // namespace
} // namespace kovix::test
