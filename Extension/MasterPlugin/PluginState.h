#pragma once

// The unit's saved state through the LV2 state interface. Two keys: "KMParameters" (the nine
// chain values, an atom:Vector of atom:Float) and "KMSession" (the session JSON as an
// atom:Chunk of bytes). Restoring hands the unit a dictionary of what the host gave, value
// types translated (bytes stay bytes, numbers and number vectors become numbers and arrays,
// anything else an unusable value), so the unit decides what to apply and ignores the rest.
// A "KMSession" of 2,000,000 bytes or more counts as unusable, the bound the other documents
// have. Both calls need the host's URID map; without one they report a missing feature.
// Both run on a host thread; restore never during run(), save perhaps during run() (LV2
// allows it). Save first hands the unit the control values the next run would send.
#include "MasterPlugin.h"

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

namespace kovix::plugin {

struct StateUrids {
    LV2_URID parameters = 0, session = 0;
    LV2_URID vector = 0, chunk = 0, floatType = 0, doubleType = 0, intType = 0, longType = 0;
};

StateUrids mapStateUrids(const LV2_URID_Map* map);

LV2_State_Status saveState(MasterPlugin& plugin, const StateUrids& urids,
                           LV2_State_Store_Function store, LV2_State_Handle handle);
LV2_State_Status restoreState(MasterPlugin& plugin, const StateUrids& urids,
                              LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

} // namespace kovix::plugin
