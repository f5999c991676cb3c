// Writes the plug-in bundle's Turtle (manifest.ttl and kovixmaster.ttl) from the effect unit's
// parameter table, so the ports hosts see can never drift from the parameters the unit has.
// Run by the build: turtle_generator OUTPUT_FOLDER BINARY_NAME VIEW_BINARY_NAME. Exits non-zero
// on failure.

#include "ParameterTable.h"
#include "PluginPorts.h"
#include "PluginUris.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using kovix::platform::ParameterUnit;

// The shortest text that reads back as the same float, as a Turtle number.
std::string number(float value) {
    char text[32];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // float. 32 chars hold any float.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string result(text, end);
    // A whole number such as 1.0f comes out as "1". The added ".0" makes Turtle read it as a
    // decimal rather than an integer.
    if (result.find_first_of(".e") == std::string::npos) result += ".0";
    return result;
}

std::string quoted(const std::string& text) {
    std::string result = "\"";
    for (char c : text) {
        // Quotes and backslashes get a backslash before them, so a"b is written as "a\"b".
        if (c == '"' || c == '\\') result += '\\';
        result += c;
    }
    return result + "\"";
}

const char* unitUri(ParameterUnit unit) {
    switch (unit) {
        case ParameterUnit::decibels:
            return "units:db";
        case ParameterUnit::hertz:
            return "units:hz";
        case ParameterUnit::milliseconds:
            return "units:ms";
        case ParameterUnit::percent:
            return "units:pc";
        // Every other unit, such as boolean or indexed, writes no units:unit line.
        default:
            return nullptr;
    }
}

// index is the parameter's place in the table. It must equal the port number MasterPlugin::connect
// maps to the same parameter.
void writeParameterPort(std::ostream& out, uint32_t index,
                        const kovix::audiounit::ParameterDescription& p) {
    const auto& spec = p.spec;
    out << "    lv2:port [\n        a lv2:InputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n        lv2:symbol " << quoted(spec.identifier)
        << " ;\n"
        << "        lv2:name " << quoted(spec.displayName) << " ;\n"
        << "        lv2:default " << number(p.initialValue) << " ;\n"
        << "        lv2:minimum " << number(spec.minValue) << " ;\n"
        << "        lv2:maximum " << number(spec.maxValue) << " ;\n";
    if (const char* unit = unitUri(spec.unit)) out << "        units:unit " << unit << " ;\n";
    // Hertz parameters get a logarithmic scale in hosts that honour pprops.
    if (spec.unit == ParameterUnit::hertz) out << "        lv2:portProperty pprops:logarithmic ;\n";
    if (spec.unit == ParameterUnit::boolean) out << "        lv2:portProperty lv2:toggled ;\n";
    if (spec.unit == ParameterUnit::indexed) {
        // Every indexed parameter is an integer. It is an enumeration only when it has value
        // names.
        out << "        lv2:portProperty lv2:integer"
            << (spec.valueStrings.empty() ? "" : ", lv2:enumeration") << " ;\n";
        for (size_t i = 0; i < spec.valueStrings.size(); ++i)
            out << "        lv2:scalePoint [ rdfs:label " << quoted(spec.valueStrings[i])
                << " ; rdf:value " << number(spec.minValue + static_cast<float>(i)) << " ] ;\n";
    }
    out << "    ] ;\n";
}

// The symbol and name are written without escaping. The callers here pass literals that contain no
// quotes.
void writeAudioPort(std::ostream& out, uint32_t index, bool input, const char* symbol,
                    const char* name) {
    out << "    lv2:port [\n        a lv2:" << (input ? "InputPort" : "OutputPort")
        << ", lv2:AudioPort ;\n"
        << "        lv2:index " << index << " ;\n        lv2:symbol \"" << symbol << "\" ;\n"
        << "        lv2:name \"" << name << "\" ;\n    ] ;\n";
}

void writePlugin(std::ostream& out, const char* uri, const char* name, uint32_t channels) {
    // Options and the URID map are only optional features. A host without them still instantiates,
    // with the default block size and with state disabled.
    out << "<" << uri << ">\n    a lv2:Plugin, lv2:DynamicsPlugin ;\n"
        << "    doap:name " << quoted(name) << " ;\n"
        << "    lv2:minorVersion 1 ;\n    lv2:microVersion 0 ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable, opts:options, urid:map ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << kovix::plugin::kViewUri << "> ;\n";
    const auto parameters = kovix::audiounit::parameterDescriptions();
    // Parameter i becomes port i. That is the range MasterPlugin::connect treats as control
    // inputs.
    for (uint32_t i = 0; i < parameters.size(); ++i) writeParameterPort(out, i, parameters[i]);
    // This port is kLatencyPort, 159. run() writes the unit's latency in frames into it on every
    // call.
    out << "    lv2:port [\n        a lv2:OutputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << kovix::plugin::kLatencyPort
        << " ;\n        lv2:symbol \"latency\" ;\n"
        << "        lv2:name \"Latenz\" ;\n        lv2:designation lv2:latency ;\n"
        << "        lv2:portProperty lv2:reportsLatency, lv2:integer, pprops:notOnGUI ;\n"
        << "        lv2:minimum 0 ;\n        lv2:maximum 1920 ;\n        units:unit units:frame "
           ";\n    ] ;\n";
    // Mono puts its input at 160 and its output at 161. Stereo puts its inputs at 160 and 161 and
    // its outputs at 162 and 163, as PluginPorts.h computes them.
    if (channels == 1) {
        writeAudioPort(out, kovix::plugin::audioInputPort(0), true, "in", "Eingang");
        writeAudioPort(out, kovix::plugin::audioOutputPort(1, 0), false, "out", "Ausgang");
    } else {
        writeAudioPort(out, kovix::plugin::audioInputPort(0), true, "in_l", "Eingang links");
        writeAudioPort(out, kovix::plugin::audioInputPort(1), true, "in_r", "Eingang rechts");
        writeAudioPort(out, kovix::plugin::audioOutputPort(2, 0), false, "out_l", "Ausgang links");
        writeAudioPort(out, kovix::plugin::audioOutputPort(2, 1), false, "out_r", "Ausgang rechts");
    }
    out << "    .\n\n";
}

// Both files start with the same prefixes, so every abbreviation used in either file resolves.
const char* kPrefixes =
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The view needs the plug-in instance itself (it edits the unit directly) and a parent window.
// The idle interface is named as a feature too, as the UI extension asks of views that use it.
void writeView(std::ostream& out, const std::string& binary) {
    // The view is listed once in the manifest, and both plug-ins name it through ui:ui.
    out << "<" << kovix::plugin::kViewUri << ">\n    a ui:X11UI ;\n"
        << "    ui:binary <" << binary << "> ;\n"
        << "    lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access>, ui:parent ;\n"
        << "    lv2:optionalFeature ui:resize, ui:touch, ui:idleInterface ;\n"
        << "    lv2:extensionData ui:idleInterface .\n\n";
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the text first. A failed open, write or flush leaves the stream failed, and
    // the check below returns false.
    file.close();
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: turtle_generator OUTPUT_FOLDER BINARY_NAME VIEW_BINARY_NAME\n");
        // A usage error exits with 2, and the other failures exit with 1.
        return 2;
    }
    // The count is checked before any writing, so a mismatched table leaves no files behind.
    if (kovix::audiounit::parameterDescriptions().size() != kovix::plugin::kParameterPortCount) {
        std::fprintf(stderr, "turtle_generator: the parameter table does not hold %u parameters\n",
                     kovix::plugin::kParameterPortCount);
        return 1;
    }
    const std::string folder = argv[1], binary = argv[2], viewBinary = argv[3];
    std::ostringstream manifest, plugins;
    manifest << kPrefixes;
    // Both plug-ins name the same binary. Their ports are left to kovixmaster.ttl through
    // rdfs:seeAlso.
    for (const char* uri : {kovix::plugin::kStereoUri, kovix::plugin::kMonoUri})
        manifest << "<" << uri
                 << ">\n    a lv2:Plugin ;\n    lv2:minorVersion 1 ;\n    lv2:microVersion 0 ;\n"
                 << "    lv2:binary <" << binary << "> ;\n    rdfs:seeAlso <kovixmaster.ttl> .\n\n";
    writeView(manifest, viewBinary);
    plugins << kPrefixes;
    writePlugin(plugins, kovix::plugin::kStereoUri, "KOVIXMaster", 2);
    writePlugin(plugins, kovix::plugin::kMonoUri, "KOVIXMaster (Mono)", 1);
    // If the manifest cannot be written, the short-circuit skips kovixmaster.ttl.
    if (!writeFile(folder + "/manifest.ttl", manifest.str()) ||
        !writeFile(folder + "/kovixmaster.ttl", plugins.str())) {
        std::fprintf(stderr, "turtle_generator: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
