// The map between a session and the engine's 159 automation addresses (chain 0-8, EQ points
// 100 + 10 * band + field, options 300-305), the addresses of the plug-in's parameters.
#pragma once

#include "KMEngine.h"
#include "Session.h"

#include <array>
#include <cstdint>
#include <functional>

namespace kovix::models {

inline constexpr std::size_t automationAddressCount = 159;

// A complete table of the mapped addresses; unmapped addresses hold nothing.
class AutomationValues {
public:
    // Chain 0-8, EQ points 100-258 (field 9 of each point unused), options 300-305.
    static const std::array<std::uint32_t, automationAddressCount>& addresses() noexcept;
    static bool isMapped(std::uint32_t address) noexcept;

    // Throws std::out_of_range for an unmapped address.
    float at(std::uint32_t address) const;

    // Entry by entry; a NaN entry makes two tables unequal.
    bool operator==(const AutomationValues&) const = default;

private:
    friend AutomationValues automationValues(const Session& session);
    std::array<float, KMAddressCount> values_{}; // indexed by address; unmapped stay 0
};

// Pure: depends only on the mapped fields. Every value passes through a 32-bit float.
AutomationValues automationValues(const Session& session);

using AutomationReader = std::function<float(std::uint32_t address)>;

// Rebuilds the mapped fields from address values, clamping and rounding as the engine's store
// does, and calls read once per address in a fixed order: 304, 305, 303, 0-8, 300, 301, 302,
// then the nine fields of each rebuilt EQ point. Fields outside the map stay unchanged.
void readAutomation(Session& session, const AutomationReader& read);

} // namespace kovix::models
