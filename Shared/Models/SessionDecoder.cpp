// Reading the session document with the strict types the format demands; nlohmann's own
// conversions would truncate fractions, wrap large integers and narrow to infinite floats.
#include "JsonPath.h"
#include "SessionJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace kovix::models {

// An empty path stands for the whole document, so the message reads e.g. "document: the document
// holds a NUL byte". A path gives e.g. "stems[2].eq[0].kind: unknown filter kind". path_ stores
// the path as given, empty included.
DecodingError::DecodingError(std::string path, const std::string& reason)
    : std::runtime_error((path.empty() ? std::string("document") : path) + ": " + reason),
      path_(std::move(path)) {}

namespace {

using Json = nlohmann::json;

// The path is rendered to text only here, when decoding fails.
[[noreturn]] void fail(const JsonPath& path, const std::string& reason) {
    throw DecodingError(path.text(), reason);
}

// E.g. a string where a number belongs reports "expected a number, found string".
[[noreturn]] void wrongType(const JsonPath& path, const char* expected, const Json& value) {
    fail(path, std::string("expected ") + expected + ", found " + value.type_name());
}

double readDouble(const Json& value, const JsonPath& path) {
    if (!value.is_number()) wrongType(path, "a number", value);
    // Integers and unsigned integers convert too; one beyond 2^53 rounds to the nearest double,
    // e.g. 9007199254740993 reads as 9007199254740992.
    return value.get<double>();
}

// Rounded to the nearest float; a number beyond float range fails instead of becoming infinite.
float readFloat(const Json& value, const JsonPath& path) {
    // E.g. 1e39 narrows to infinity and fails, while 3.4e38 still fits.
    const auto narrowed = static_cast<float>(readDouble(value, path));
    if (!std::isfinite(narrowed)) fail(path, "number beyond 32-bit float range");
    return narrowed;
}

// Whole numbers only, within the signed 64-bit range. parseDocument has already turned every
// whole number text (1.0 and 1e2 are whole) into an integer, so a double here is a fraction or
// beyond 64 bits in the text itself, however whole its rounded value looks.
std::int64_t readInteger(const Json& value, const JsonPath& path) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Non-negative integers arrive unsigned, so 9223372036854775807 is accepted and
    // 9223372036854775808 fails here.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > largest) fail(path, "integer beyond the signed 64-bit range");
        return static_cast<std::int64_t>(unsignedValue);
    }
    // Negative integers arrive signed and always fit.
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float())
        fail(path, "expected an integer, found a fraction or a number beyond the 64-bit range");
    // wrongType never returns, so no return value is needed after it.
    wrongType(path, "an integer", value);
}

bool readBool(const Json& value, const JsonPath& path) {
    if (!value.is_boolean()) wrongType(path, "a Boolean", value);
    return value.get<bool>();
}

std::string readString(const Json& value, const JsonPath& path) {
    if (!value.is_string()) wrongType(path, "a string", value);
    return value.get<std::string>();
}

// The keyed view of one object. JSON null counts as absent.
class ObjectReader {
public:
    // Fails at once when the value is not an object, so find() below only ever searches an object.
    ObjectReader(const Json& value, const JsonPath& path) : object_(value), path_(path) {
        if (!value.is_object()) wrongType(path, "an object", value);
    }

    template <class Read>
    auto required(std::string_view key, Read read) const {
        const Json* value = find(key);
        // A key present with the value null is reported as missing, the same as an absent key.
        if (value == nullptr) fail(path_.key(key), "required key is missing");
        return read(*value, path_.key(key));
    }

    template <class Read, class Field>
    void optional(std::string_view key, Field& field, Read read) const {
        // The field keeps its default when the key is absent or null. A present value replaces it,
        // and a std::optional field becomes engaged.
        if (const Json* value = find(key)) field = read(*value, path_.key(key));
    }

private:
    const Json* find(std::string_view key) const {
        const auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) return nullptr;
        return &*it;
    }

    const Json& object_;
    // Held by reference, so the reader must not outlive the caller's value and path; each reader
    // here is a local of one read function.
    const JsonPath& path_;
};

template <class Read>
auto readArray(const Json& value, const JsonPath& path, Read read) {
    if (!value.is_array()) wrongType(path, "an array", value);
    // The element type comes from what read returns, e.g. std::vector<EQBand> for readEQBand; the
    // decltype call is never evaluated.
    std::vector<decltype(read(value, path))> items;
    items.reserve(value.size());
    // Each element gets its own index node, so an error names its position, e.g. eq[3].q.
    for (std::size_t i = 0; i < value.size(); ++i) items.push_back(read(value[i], path.index(i)));
    return items;
}

// All nine keys are required here, unlike most keys of a band or stem; each is narrowed to float.
Settings readSettings(const Json& value, const JsonPath& path) {
    const ObjectReader object(value, path);
    Settings s;
    s.input = object.required("input", readFloat);
    s.low = object.required("low", readFloat);
    s.high = object.required("high", readFloat);
    s.threshold = object.required("threshold", readFloat);
    s.ratio = object.required("ratio", readFloat);
    s.makeup = object.required("makeup", readFloat);
    s.ceiling = object.required("ceiling", readFloat);
    s.mix = object.required("mix", readFloat);
    s.bypass = object.required("bypass", readFloat);
    return s;
}

Profile readProfile(const Json& value, const JsonPath& path) {
    const ObjectReader object(value, path);
    Profile p;
    p.name = object.required("name", readString);
    p.rms = object.required("rms", readDouble);
    p.peak = object.required("peak", readDouble);
    p.low = object.required("low", readDouble);
    p.high = object.required("high", readDouble);
    p.crest = object.required("crest", readDouble);
    p.seconds = object.required("seconds", readDouble);
    // Only these three may be absent or null; they then stay unset.
    object.optional("lufs", p.lufs, readDouble);
    object.optional("truePeak", p.truePeak, readDouble);
    object.optional("channelCount", p.channelCount, readInteger);
    return p;
}

PluginRole readPluginRole(const Json& value, const JsonPath& path) {
    // No value check happens here; Session::validated rejects PluginRole::unknown.
    return pluginRoleFromRawValue(readString(value, path));
}

Mode readMode(const Json& value, const JsonPath& path) {
    return modeFromRawValue(readString(value, path));
}

LoudnessMode readLoudnessMode(const Json& value, const JsonPath& path) {
    return loudnessModeFromRawValue(readString(value, path));
}

FilterKind readKind(const Json& value, const JsonPath& path) {
    const auto kind = filterKindFromRawValue(readString(value, path));
    // Unlike the modes, an unknown filter kind fails while decoding, with the path of the kind
    // key.
    if (!kind) fail(path, "unknown filter kind");
    return *kind;
}

// The keys are taken in a fixed order, so of several bad keys the same one is reported.
EQBand readEQBand(const Json& value, const JsonPath& path) {
    const ObjectReader object(value, path);
    EQBand band(0); // frequency is required, but read third
    object.optional("kind", band.kind, readKind);
    object.optional("sections", band.sections, readInteger);
    // So a bad kind or sections value is reported before a missing frequency.
    band.frequency = object.required("frequency", readDouble);
    object.optional("gain", band.gain, readDouble);
    object.optional("q", band.q, readDouble);
    object.optional("enabled", band.enabled, readBool);
    object.optional("dynamic", band.dynamic, readBool);
    object.optional("threshold", band.threshold, readDouble);
    object.optional("maxReduction", band.maxReduction, readDouble);
    return band;
}

std::vector<EQBand> readBands(const Json& value, const JsonPath& path) {
    return readArray(value, path, readEQBand);
}

DynamicsSettings readDynamics(const Json& value, const JsonPath& path) {
    const ObjectReader object(value, path);
    DynamicsSettings d;
    d.attack = object.required("attack", readDouble);
    d.release = object.required("release", readDouble);
    return d;
}

SoundSettings readSound(const Json& value, const JsonPath& path) {
    const ObjectReader object(value, path);
    SoundSettings s;
    s.truePeak = object.required("truePeak", readBool);
    s.width = object.required("width", readDouble);
    return s;
}

ExportOptions readExport(const Json& value, const JsonPath& path) {
    const ObjectReader object(value, path);
    ExportOptions e;
    // Any signed 64-bit integer is accepted here; the rule of 16 or 24 bits is checked by
    // Session::validated.
    e.bits = object.required("bits", readInteger);
    e.dither = object.required("dither", readBool);
    e.normalize = object.required("normalize", readBool);
    return e;
}

Uuid readUuid(const Json& value, const JsonPath& path) {
    const auto id = Uuid::parse(readString(value, path));
    // Uuid::parse yields no value for text it rejects; the failure names the id's path.
    if (!id) fail(path, "not a UUID");
    return *id;
}

StemTrack readStem(const Json& value, const JsonPath& path) {
    const ObjectReader object(value, path);
    const Uuid id = object.required("id", readUuid);
    std::string name = object.required("name", readString);
    std::string fileName = object.required("fileName", readString);
    StemTrack stem(std::move(name), std::move(fileName));
    // Replaces whatever id the constructor gave the stem with the one from the document.
    stem.id = id;
    object.optional("level", stem.level, readDouble);
    object.optional("pan", stem.pan, readDouble);
    object.optional("mute", stem.mute, readBool);
    object.optional("solo", stem.solo, readBool);
    object.optional("settings", stem.settings, readSettings);
    object.optional("eq", stem.eq, readBands);
    object.optional("dynamics", stem.dynamics, readDynamics);
    return stem;
}

std::vector<StemTrack> readStems(const Json& value, const JsonPath& path) {
    return readArray(value, path, readStem);
}

} // namespace

// Every top-level key is optional: an absent or null key keeps the Session default, so {} decodes
// to a default session. Nothing is range-checked here.
Session sessionFromJson(const Json& value) {
    const JsonPath root = JsonPath::root();
    const ObjectReader object(value, root);
    Session s;
    object.optional("version", s.version, readInteger);
    object.optional("pluginRole", s.pluginRole, readPluginRole);
    object.optional("mode", s.mode, readMode);
    object.optional("stems", s.stems, readStems);
    object.optional("settings", s.settings, readSettings);
    object.optional("reference", s.reference, readProfile);
    object.optional("song", s.song, readProfile);
    object.optional("influence", s.influence, readDouble);
    object.optional("preserveDynamics", s.preserveDynamics, readBool);
    object.optional("targetRMS", s.targetRMS, readDouble);
    object.optional("targetLUFS", s.targetLUFS, readDouble);
    object.optional("dynamics", s.dynamics, readDynamics);
    object.optional("sound", s.sound, readSound);
    object.optional("export", s.exportOptions, readExport);
    // eq and loudnessMode are read after export, against the field order, so this list, not the
    // struct, decides which of several bad keys is reported.
    object.optional("eq", s.eq, readBands);
    object.optional("loudnessMode", s.loudnessMode, readLoudnessMode);
    return s;
}

// Parse errors and mapping errors both surface as DecodingError. The session is not validated
// here, so callers still need Session::validated.
Session decodeSession(std::string_view json) {
    return sessionFromJson(parseDocument(json));
}

} // namespace kovix::models
