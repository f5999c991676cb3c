// The LV2 entry of the plug-in bundle: the descriptors of its stereo and mono plug-in, which
// hosts find through lv2_descriptor. Each instance is one MasterPlugin; errors while making
// one are reported to the host as a failed instantiation (null), never thrown across the C
// interface.
#include "Lv2Features.h"
#include "PluginInstance.h"
#include "PluginUris.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>

namespace {

using kovix::plugin::MasterPlugin;
using Instance = kovix::plugin::PluginInstance;

using kovix::plugin::hostFeature;

// The host's largest block, when it says one through the options; 0 otherwise.
uint32_t maximumBlock(const LV2_Feature* const* features, const LV2_URID_Map* map) {
    const auto* option =
        static_cast<const LV2_Options_Option*>(hostFeature(features, LV2_OPTIONS__options));
    // Without the options feature or a URID map, no option can be matched. Returning 0 then makes
    // MasterPlugin fall back to its default of 4096 frames.
    if (!option || !map) return 0;
    const LV2_URID key = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
    // The host's option list ends at an entry whose key is 0 and whose value is null. Only an Int
    // of exactly four bytes stored under maxBlockLength counts, so a claim of any other type or
    // size is passed over.
    for (; option->key != 0 || option->value != nullptr; ++option)
        if (option->key == key && option->type == intType && option->size == sizeof(int32_t)) {
            const int32_t frames = *static_cast<const int32_t*>(option->value);
            // A claim of zero or less counts as no claim: -1 gives 0, and with it the default
            // block.
            return frames > 0 ? static_cast<uint32_t>(frames) : 0;
        }
    return 0;
}

// Channels is 2 for the stereo descriptor and 1 for the mono one. It fixes both bus formats and
// which audio ports connect() accepts.
template <uint32_t Channels>
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    try {
        const auto* map = static_cast<const LV2_URID_Map*>(hostFeature(features, LV2_URID__map));
        // The instance stays in a unique_ptr until it is returned. If MasterPlugin's constructor
        // throws, the instance is freed before the catch turns the failure into null.
        auto instance = std::make_unique<Instance>();
        instance->plugin =
            std::make_unique<MasterPlugin>(rate, Channels, maximumBlock(features, map));
        // With no map, every URID stays 0, and save and restore then answer with a missing
        // feature.
        instance->urids = kovix::plugin::mapStateUrids(map);
        // From here on the host owns the instance, until cleanup deletes it.
        return instance.release();
    } catch (...) {
        return nullptr;
    }
}

// Precondition: the handle came from instantiate. No magic or layout check is made on this path.
Instance& cast(LV2_Handle handle) {
    return *static_cast<Instance*>(handle);
}

void connect(LV2_Handle handle, uint32_t port, void* data) {
    cast(handle).plugin->connect(port, data);
}
void activate(LV2_Handle handle) {
    cast(handle).plugin->activate();
}
void run(LV2_Handle handle, uint32_t frames) {
    cast(handle).plugin->run(frames);
}
void cleanup(LV2_Handle handle) {
    delete static_cast<Instance*>(handle);
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature* const*) {
    try {
        // The URIDs were mapped once at instantiate. The host's flags and features for this call
        // are not consulted.
        return kovix::plugin::saveState(*cast(handle).plugin, cast(handle).urids, store, state);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
    try {
        return kovix::plugin::restoreState(*cast(handle).plugin, cast(handle).urids, retrieve,
                                           state);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* extensionData(const char* uri) {
    // One static table serves every instance, because save and restore reach their instance
    // through the handle.
    static const LV2_State_Interface state{save, restore};
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

// The order here fixes the index hosts ask for: 0 is stereo and 1 is mono. No deactivate callback
// is given.
const LV2_Descriptor kDescriptors[] = {
    {kovix::plugin::kStereoUri, instantiate<2>, connect, activate, run, nullptr, cleanup,
     extensionData},
    {kovix::plugin::kMonoUri, instantiate<1>, connect, activate, run, nullptr, cleanup,
     extensionData},
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // Hosts count up from 0 until they get null, so index 2 ends the list.
    return index < std::size(kDescriptors) ? &kDescriptors[index] : nullptr;
}
