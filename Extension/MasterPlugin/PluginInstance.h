#pragma once

// The object behind the LV2 handle of the bundle's plug-ins, which the bundle's view receives
// through the host's instance-access feature. The view and the plug-in are separate shared
// objects of one build: the view trusts a handle only when it opens with kInstanceMagic and
// kInstanceLayout, and anything else (a foreign or older plug-in) makes the view refuse to open.
// Change kInstanceLayout whenever this struct, MasterPlugin or the unit changes shape.
//
// Lifetime: the handle lives from the plug-in's instantiate to its cleanup. The unit is shared,
// so an open view keeps it alive after a host that frees the plug-in first; the plug-in's shared
// object is never unloaded (-z nodelete), since the unit's code lives there.
// Threads: the view reads the handle on the host's UI thread.
#include "LentScheduler.h"
#include "MasterPlugin.h"
#include "PluginState.h"

#include <cstdint>
#include <memory>

namespace kovix::plugin {

inline constexpr std::uint64_t kInstanceMagic = 0x4b4f564958504c47; // "KOVIXPLG"
inline constexpr std::uint32_t kInstanceLayout = 2;

struct PluginInstance {
    std::uint64_t magic = kInstanceMagic;
    std::uint32_t layout = kInstanceLayout;
    std::unique_ptr<MasterPlugin> plugin;
    StateUrids urids;
};

} // namespace kovix::plugin
