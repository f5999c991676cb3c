/*
 * Translates between the unit's state dictionary and LV2 atoms. mapStateUrids is called once per
 * instance, and both later calls need its result. saveState first flushes the unsent port values
 * into the unit, then reads the unit's full state. It writes the parameter array as a float
 * vector, then the session bytes as a chunk. restoreState fetches both keys, converts each through
 * toStateValue and hands the dictionary to the unit. When anything was found, it then makes the
 * next run adopt the ports instead of sending them.
 */
#include "PluginState.h"

#include "PluginUris.h"

#include <lv2/atom/atom.h>

#include <cstring>
#include <string>
#include <vector>

namespace kovix::plugin {

namespace {

// The bound of the other session documents (preset files, project manifests).
constexpr size_t kLargestSessionBytes = 1'999'999;

// These are the names in the unit's dictionary, not the URIs the host stores under. Save and
// restore translate between the two.
const char* const kParametersName = "KMParameters";
const char* const kSessionName = "KMSession";

// memcpy reads the value without relying on the alignment of the host's buffer.
template <class T>
T read(const void* data, size_t index) {
    T value;
    std::memcpy(&value, static_cast<const char*>(data) + index * sizeof(T), sizeof(T));
    return value;
}

bool isNumberType(const StateUrids& u, LV2_URID type) {
    return type == u.floatType || type == u.doubleType || type == u.intType || type == u.longType;
}

platform::StateNumber numberAt(const StateUrids& u, LV2_URID type, const void* data, size_t index) {
    if (type == u.floatType) return read<float>(data, index);
    if (type == u.doubleType) return read<double>(data, index);
    if (type == u.intType) return read<int32_t>(data, index);
    // Callers check isNumberType first, so anything reaching this line is a Long.
    return static_cast<platform::StateNumber>(read<int64_t>(data, index));
}

size_t numberSize(const StateUrids& u, LV2_URID type) {
    // This is only asked for number types, so any type that is neither Float nor Int is Double or
    // Long, at 8 bytes.
    return type == u.floatType || type == u.intType ? 4 : 8;
}

// What the host stored, as the unit's state value; a kind the unit cannot use becomes an empty
// dictionary, so the key still counts as present.
platform::StateValue toStateValue(const StateUrids& u, const void* data, size_t size,
                                  LV2_URID type) {
    // An empty dictionary marks the value as unusable while keeping the key in the restored
    // dictionary. That key then makes restoreState adopt the ports.
    const platform::StateValue unusable{platform::StateDictionary{}};
    if (type == u.chunk) {
        // 1,999,999 bytes are accepted, and one byte more is not.
        if (size > kLargestSessionBytes) return unusable;
        const auto* bytes = static_cast<const uint8_t*>(data);
        return platform::StateBytes(bytes, bytes + size);
    }
    if (isNumberType(u, type))
        return size == numberSize(u, type) ? platform::StateValue(numberAt(u, type, data, 0))
                                           : unusable;
    // The size check keeps the read of the header inside the host's data.
    if (type == u.vector && size >= sizeof(LV2_Atom_Vector_Body)) {
        const auto body = read<LV2_Atom_Vector_Body>(data, 0);
        const size_t payload = size - sizeof body;
        // Requiring the child size to match a number type also rules out a zero divisor below. For
        // example, an 8-byte header plus 36 bytes of Floats gives 9 elements, but 37 bytes would
        // be unusable.
        if (!isNumberType(u, body.child_type) ||
            body.child_size != numberSize(u, body.child_type) || payload % body.child_size != 0)
            return unusable;
        const char* elements = static_cast<const char*>(data) + sizeof body;
        platform::StateArray array;
        for (size_t i = 0; i < payload / body.child_size; ++i)
            array.emplace_back(numberAt(u, body.child_type, elements, i));
        return array;
    }
    return unusable;
}

} // namespace

StateUrids mapStateUrids(const LV2_URID_Map* map) {
    StateUrids u;
    // A null map leaves every URID at 0, and save and restore check for that.
    if (!map) return u;
    u.parameters = map->map(map->handle, kStateParametersKey);
    u.session = map->map(map->handle, kStateSessionKey);
    u.vector = map->map(map->handle, LV2_ATOM__Vector);
    u.chunk = map->map(map->handle, LV2_ATOM__Chunk);
    u.floatType = map->map(map->handle, LV2_ATOM__Float);
    u.doubleType = map->map(map->handle, LV2_ATOM__Double);
    u.intType = map->map(map->handle, LV2_ATOM__Int);
    u.longType = map->map(map->handle, LV2_ATOM__Long);
    return u;
}

LV2_State_Status saveState(MasterPlugin& plugin, const StateUrids& u,
                           LV2_State_Store_Function store, LV2_State_Handle handle) {
    // A zero parameters URID means the host gave no map at instantiate.
    if (!u.parameters) return LV2_STATE_ERR_NO_FEATURE;
    // This must come before fullState, so the saved state holds the values the host's ports show.
    plugin.takeUnsentControls();
    const auto state = plugin.unit().fullState();
    // When the unit has no state to give, nothing is stored, and the save still succeeds.
    if (!state) return LV2_STATE_SUCCESS;
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    if (const auto found = state->find(kParametersName);
        found != state->end() && found->second.array()) {
        const auto& numbers = *found->second.array();
        // The vector body is its 8-byte header followed by the floats: 9 numbers make 8 + 36 = 44
        // bytes.
        std::vector<uint8_t> body(sizeof(LV2_Atom_Vector_Body) + numbers.size() * sizeof(float));
        const LV2_Atom_Vector_Body header{sizeof(float), u.floatType};
        std::memcpy(body.data(), &header, sizeof header);
        for (size_t i = 0; i < numbers.size(); ++i) {
            // Entries that are not numbers are saved as 0.0. Doubles are narrowed to float.
            const float value =
                numbers[i].number() ? static_cast<float>(*numbers[i].number()) : 0.0f;
            std::memcpy(body.data() + sizeof header + i * sizeof(float), &value, sizeof value);
        }
        const auto status = store(handle, u.parameters, body.data(), body.size(), u.vector, flags);
        // The first failing store ends the save, so the session is not stored after a parameter
        // failure.
        if (status != LV2_STATE_SUCCESS) return status;
    }
    if (const auto found = state->find(kSessionName);
        found != state->end() && found->second.bytes()) {
        const auto& bytes = *found->second.bytes();
        const auto status = store(handle, u.session, bytes.data(), bytes.size(), u.chunk, flags);
        if (status != LV2_STATE_SUCCESS) return status;
    }
    return LV2_STATE_SUCCESS;
}

LV2_State_Status restoreState(MasterPlugin& plugin, const StateUrids& u,
                              LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!u.parameters) return LV2_STATE_ERR_NO_FEATURE;
    platform::StateDictionary state;
    // Both keys are tried. A key the host lacks is simply absent from the dictionary, and the unit
    // keeps what it has for it.
    for (const auto& [key, name] :
         {std::pair{u.parameters, kParametersName}, std::pair{u.session, kSessionName}}) {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        // The host's flags are not checked. Only the size and type decide how the data is read.
        if (const void* data = retrieve(handle, key, &size, &type, &flags))
            state.emplace(name, toStateValue(u, data, size, type));
    }
    // The unit gets the dictionary even when it is empty. Adopting the ports depends only on
    // whether any key was found.
    plugin.unit().setFullState(state);
    // A state without the plug-in's own properties (jalv restores the bundle's port defaults
    // this way before it applies its -c values) restored nothing: the ports stay the truth.
    if (!state.empty()) plugin.adoptControlPorts();
    return LV2_STATE_SUCCESS;
}

} // namespace kovix::plugin
