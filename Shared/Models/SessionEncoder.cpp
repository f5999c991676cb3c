// Writing the session document: keys in field order, and no silent null for a non-finite
// number (nlohmann would write NaN as null, which a reader takes as "use the default").
#include "JsonPath.h"
#include "SessionJson.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace kovix::models {

// The base message is built before path is moved into path_, because a base class is constructed
// before members; an empty path reads "document: …" while path() stays empty.
EncodingError::EncodingError(std::string path, const std::string& reason)
    : std::runtime_error((path.empty() ? std::string("document") : path) + ": " + reason),
      path_(std::move(path)) {}

namespace {

using Json = nlohmann::ordered_json;

// Any JSON value written through here is finite. A NaN or infinity throws EncodingError naming the
// field, e.g. "stems[0].level", instead of letting nlohmann write null.
Json number(double value, const JsonPath& path) {
    if (!std::isfinite(value))
        throw EncodingError(path.text(), "a non-finite number cannot be written");
    return value;
}

// The double nearest to the shortest decimal form of the float, so 0.1f is written as 0.1
// rather than 0.10000000149011612; falls back to exact widening should rounding the text
// through double ever miss the float.
Json floatNumber(float value, const JsonPath& path) {
    // Hands a non-finite value to number(), which throws, so floats and doubles fail with the same
    // message.
    if (!std::isfinite(value)) return number(value, path);
    char text[32];
    // Without a precision argument, to_chars writes the shortest text that reads back as this
    // float, e.g. "0.1" for 0.1f; 32 characters hold any such form.
    const auto written = std::to_chars(text, text + sizeof text, value);
    double shortest = 0;
    // Reads that text as the nearest double: 0.1 rather than the float's exact value
    // 0.10000000149011612.
    std::from_chars(text, written.ptr, shortest);
    // Keeps the short double only if narrowing it gives the same float again (0.1 narrows to
    // 0.1f); otherwise it writes the exact widened value.
    return static_cast<float>(shortest) == value ? shortest : static_cast<double>(value);
}

// Writes the nine fields in Settings order; ordered_json keeps insertion order, so the document
// lists them in that order.
Json writeSettings(const Settings& s, const JsonPath& path) {
    Json object = Json::object();
    object["input"] = floatNumber(s.input, path.key("input"));
    object["low"] = floatNumber(s.low, path.key("low"));
    object["high"] = floatNumber(s.high, path.key("high"));
    object["threshold"] = floatNumber(s.threshold, path.key("threshold"));
    object["ratio"] = floatNumber(s.ratio, path.key("ratio"));
    object["makeup"] = floatNumber(s.makeup, path.key("makeup"));
    object["ceiling"] = floatNumber(s.ceiling, path.key("ceiling"));
    object["mix"] = floatNumber(s.mix, path.key("mix"));
    object["bypass"] = floatNumber(s.bypass, path.key("bypass"));
    return object;
}

// The absent optionals are left out rather than written as null, so a reader falls back to a new
// session's value; name is written as it stands and is checked for UTF-8 only when the document is
// dumped.
Json writeProfile(const Profile& p, const JsonPath& path) {
    Json object = Json::object();
    object["name"] = p.name;
    object["rms"] = number(p.rms, path.key("rms"));
    object["peak"] = number(p.peak, path.key("peak"));
    object["low"] = number(p.low, path.key("low"));
    object["high"] = number(p.high, path.key("high"));
    object["crest"] = number(p.crest, path.key("crest"));
    object["seconds"] = number(p.seconds, path.key("seconds"));
    if (p.lufs) object["lufs"] = number(*p.lufs, path.key("lufs"));
    if (p.truePeak) object["truePeak"] = number(*p.truePeak, path.key("truePeak"));
    if (p.channelCount) object["channelCount"] = *p.channelCount;
    return object;
}

// The kind goes out as its raw text; enabled, dynamic and sections are written without the
// finiteness check.
Json writeBand(const EQBand& b, const JsonPath& path) {
    Json object = Json::object();
    object["frequency"] = number(b.frequency, path.key("frequency"));
    object["gain"] = number(b.gain, path.key("gain"));
    object["q"] = number(b.q, path.key("q"));
    object["enabled"] = b.enabled;
    object["dynamic"] = b.dynamic;
    object["threshold"] = number(b.threshold, path.key("threshold"));
    object["maxReduction"] = number(b.maxReduction, path.key("maxReduction"));
    object["kind"] = rawValue(b.kind);
    object["sections"] = b.sections;
    return object;
}

// Each band's path gets its index, so a failure names e.g. "eq[3].gain".
Json writeBands(const std::vector<EQBand>& bands, const JsonPath& path) {
    Json array = Json::array();
    for (std::size_t i = 0; i < bands.size(); ++i)
        array.push_back(writeBand(bands[i], path.index(i)));
    return array;
}

Json writeDynamics(const DynamicsSettings& d, const JsonPath& path) {
    Json object = Json::object();
    object["attack"] = number(d.attack, path.key("attack"));
    object["release"] = number(d.release, path.key("release"));
    return object;
}

// The id is written as Uuid::text(), the 36-character upper-case form; nested objects get paths
// below this stem's path.
Json writeStem(const StemTrack& t, const JsonPath& path) {
    Json object = Json::object();
    object["id"] = t.id.text();
    object["name"] = t.name;
    object["fileName"] = t.fileName;
    object["level"] = number(t.level, path.key("level"));
    object["pan"] = number(t.pan, path.key("pan"));
    object["mute"] = t.mute;
    object["solo"] = t.solo;
    object["settings"] = writeSettings(t.settings, path.key("settings"));
    object["eq"] = writeBands(t.eq, path.key("eq"));
    object["dynamics"] = writeDynamics(t.dynamics, path.key("dynamics"));
    return object;
}

} // namespace

Json sessionToJson(const Session& s) {
    const JsonPath root = JsonPath::root();
    Json object = Json::object();
    object["version"] = s.version;
    // An unknown role, mode or loudness mode has the empty text as its raw value, so it is written
    // as "" and does not fail here.
    object["pluginRole"] = rawValue(s.pluginRole);
    object["mode"] = rawValue(s.mode);
    Json stems = Json::array();
    for (std::size_t i = 0; i < s.stems.size(); ++i)
        stems.push_back(writeStem(s.stems[i], root.key("stems").index(i)));
    object["stems"] = std::move(stems);
    object["settings"] = writeSettings(s.settings, root.key("settings"));
    // Reference and song profiles are omitted when absent, like the optional profile fields.
    if (s.reference) object["reference"] = writeProfile(*s.reference, root.key("reference"));
    if (s.song) object["song"] = writeProfile(*s.song, root.key("song"));
    object["influence"] = number(s.influence, root.key("influence"));
    object["preserveDynamics"] = s.preserveDynamics;
    object["targetRMS"] = number(s.targetRMS, root.key("targetRMS"));
    object["targetLUFS"] = number(s.targetLUFS, root.key("targetLUFS"));
    object["loudnessMode"] = rawValue(s.loudnessMode);
    object["eq"] = writeBands(s.eq, root.key("eq"));
    object["dynamics"] = writeDynamics(s.dynamics, root.key("dynamics"));
    // The sound object is built here rather than by a helper; only width passes through the
    // finiteness check.
    Json sound = Json::object();
    sound["truePeak"] = s.sound.truePeak;
    sound["width"] = number(s.sound.width, root.key("sound").key("width"));
    object["sound"] = std::move(sound);
    Json exportOptions = Json::object();
    exportOptions["bits"] = s.exportOptions.bits;
    exportOptions["dither"] = s.exportOptions.dither;
    exportOptions["normalize"] = s.exportOptions.normalize;
    object["export"] = std::move(exportOptions);
    return object;
}

// The whole value is built first, so a non-finite number throws before any text exists. Only the
// dump step can fail on text.
std::string encodeSession(const Session& session) {
    const Json document = sessionToJson(session);
    try {
        // dump() without an indent gives compact text; it throws for a string that is not valid
        // UTF-8.
        return document.dump();
    } catch (const Json::exception& error) { // text that is not UTF-8
        // The nlohmann error becomes an EncodingError with an empty path, so the message starts
        // "document: ".
        throw EncodingError({}, error.what());
    }
}

} // namespace kovix::models
