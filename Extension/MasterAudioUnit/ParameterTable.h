// The one table of the effect's 159 host parameters: what the parameter tree is built from and
// what any adapter that describes the effect to a host (a plug-in manifest) reads.
//
// Order is tree order: chain 0-8, the nine fields of EQ points 1 to 16 (addresses 100-258,
// field 9 of each point unused), options 300-305. Addresses are the engine's automation
// addresses; ranges equal the clamps of the engine's store. Initial values are those of a new
// session, taken from the session model's automation map. Built once on first use (thread-safe),
// then immutable.
#pragma once

#include "ParameterTree.h"

#include <span>

namespace kovix::audiounit {

struct ParameterDescription {
    // Identifier (e.g. "eq16_8"), German display name, address, range, unit, flags and value
    // strings, exactly as the host sees them.
    platform::ParameterSpec spec;
    float initialValue = 0;
};

std::span<const ParameterDescription> parameterDescriptions();

// Null when no parameter has the address.
const ParameterDescription* parameterDescription(std::uint64_t address);

} // namespace kovix::audiounit
