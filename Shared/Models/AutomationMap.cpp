/*
 * Converts between a Session and a flat table of floats indexed by engine automation address, and
 * back. The mapped addresses are computed at compile time: a list in fixed order (chain values,
 * then nine fields for each of sixteen band slots, then the option range from width to release)
 * and a membership table indexed by address. automationValues writes every mapped address from the
 * session and fills band slots past the session's points with the slot filler. readAutomation
 * pulls the same fields through the caller's reader, turning floats back into flags and integers
 * through thresholds, rounding and clamps.
 */
#include "AutomationMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kovix::models {

namespace {

constexpr std::uint32_t bandSlots = 16;
// There are nine fields per point but bandAddress uses a stride of ten, so field 9 of each point
// is never mapped.
constexpr std::uint32_t bandFields = 9;

// Example: band 3, field 2 gives KMAddressBandBase + 32; band 15, field 8 gives base + 158, the
// highest band address.
constexpr std::uint32_t bandAddress(std::uint32_t band, std::uint32_t field) noexcept {
    return KMAddressBandBase + 10 * band + field;
}

// The three loops must fill the array exactly: nine chain values, 16 × 9 = 144 band fields and six
// option addresses make 159.
constexpr std::array<std::uint32_t, automationAddressCount> makeAddresses() noexcept {
    std::array<std::uint32_t, automationAddressCount> list{};
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < KMChainValueCount; ++i) list[next++] = i;
    for (std::uint32_t band = 0; band < bandSlots; ++band)
        for (std::uint32_t field = 0; field < bandFields; ++field)
            list[next++] = bandAddress(band, field);
    for (std::uint32_t address = KMAddressWidth; address <= KMAddressRelease; ++address)
        list[next++] = address;
    return list;
}

constexpr auto addressList = makeAddresses();

// Indexing by address lets isMapped answer in constant time; every listed address has to be below
// KMAddressCount.
constexpr std::array<bool, KMAddressCount> makeMembership() noexcept {
    std::array<bool, KMAddressCount> mapped{};
    for (std::uint32_t address : addressList) mapped[address] = true;
    return mapped;
}

constexpr auto membership = makeMembership();

// Flags are stored as 0 or 1, and anything from 0.5 up reads as on: 0.49 is off, 0.5 is on, and
// NaN is off because the comparison fails.
bool on(float value) noexcept {
    return value >= 0.5f;
} // NaN: off

// Half away from zero, saturated to the integer range; NaN gives the fallback. Only the
// engine's store reads back here, and it never holds a non-finite value.
std::int64_t roundedInteger(float value, std::int64_t fallback) noexcept {
    // Example: 2.5 gives 3 and -2.5 gives -3. 1e30 gives the int64 maximum, and the test uses ≥
    // because 2^63 itself does not fit.
    if (std::isnan(value)) return fallback;
    const double rounded = std::round(static_cast<double>(value));
    if (rounded >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
    if (rounded < -0x1p63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

EQBand readBand(std::uint32_t band, const AutomationReader& read) {
    // Fields are read in the order of these statements, which fixes the order of reader calls
    // within each point.
    EQBand point(read(bandAddress(band, KMBandFrequency)));
    point.gain = read(bandAddress(band, KMBandGain));
    point.q = read(bandAddress(band, KMBandQ));
    point.enabled = on(read(bandAddress(band, KMBandEnabled)));
    // The code is rounded, then clamped into the bell-to-notch range: 7.6 becomes 8 and then the
    // notch code, and NaN gives a bell.
    const std::int64_t kindCode =
        std::clamp<std::int64_t>(roundedInteger(read(bandAddress(band, KMBandKind)), KMFilterBell),
                                 KMFilterBell, KMFilterNotch);
    point.kind = allFilterKinds[static_cast<std::size_t>(kindCode)];
    // Sections are rounded but not clamped here; NaN keeps the constructor's 2.
    point.sections = roundedInteger(read(bandAddress(band, KMBandSections)), point.sections);
    point.dynamic = on(read(bandAddress(band, KMBandDynamic)));
    point.threshold = read(bandAddress(band, KMBandThreshold));
    point.maxReduction = read(bandAddress(band, KMBandMaxReduction));
    return point;
}

} // namespace

const std::array<std::uint32_t, automationAddressCount>& AutomationValues::addresses() noexcept {
    return addressList;
}

bool AutomationValues::isMapped(std::uint32_t address) noexcept {
    return address < KMAddressCount && membership[address];
}

float AutomationValues::at(std::uint32_t address) const {
    // An address below KMAddressCount that is missing from the list, such as field 9 of a band,
    // throws as well.
    if (!isMapped(address))
        throw std::out_of_range("not an automation address: " + std::to_string(address));
    return values_[address];
}

AutomationValues automationValues(const Session& session) {
    AutomationValues table;
    auto& v = table.values_;
    const auto chain = session.settings.values();
    std::copy(chain.begin(), chain.end(), v.begin());
    v[KMAddressWidth] = static_cast<float>(session.sound.width);
    v[KMAddressTruePeak] = session.sound.truePeak ? 1.0f : 0.0f;
    // A session with 20 points writes 20 here, while only the first 16 points get slots;
    // readAutomation clamps the count back to 16.
    v[KMAddressBandCount] = static_cast<float>(session.eq.size()); // not clamped
    v[KMAddressRole] = session.pluginRole == PluginRole::stem ? 1.0f : 0.0f;
    v[KMAddressAttack] = static_cast<float>(session.dynamics.attack);
    v[KMAddressRelease] = static_cast<float>(session.dynamics.release);
    const EQBand filler = EQBand::slotFiller();
    for (std::uint32_t band = 0; band < bandSlots; ++band) {
        // Slots past the session's points hold the disabled filler, so no slot keeps values from a
        // longer equalizer.
        const EQBand& point = band < session.eq.size() ? session.eq[band] : filler;
        v[bandAddress(band, KMBandFrequency)] = static_cast<float>(point.frequency);
        v[bandAddress(band, KMBandGain)] = static_cast<float>(point.gain);
        v[bandAddress(band, KMBandQ)] = static_cast<float>(point.q);
        v[bandAddress(band, KMBandEnabled)] = point.enabled ? 1.0f : 0.0f;
        v[bandAddress(band, KMBandKind)] = static_cast<float>(code(point.kind));
        v[bandAddress(band, KMBandSections)] = static_cast<float>(point.sections);
        // The point's own flag, even where the engine ignores it (disabled or not a bell).
        v[bandAddress(band, KMBandDynamic)] = point.dynamic ? 1.0f : 0.0f;
        v[bandAddress(band, KMBandThreshold)] = static_cast<float>(point.threshold);
        v[bandAddress(band, KMBandMaxReduction)] = static_cast<float>(point.maxReduction);
    }
    return table;
}

void readAutomation(Session& session, const AutomationReader& read) {
    session.dynamics.attack = read(KMAddressAttack);
    session.dynamics.release = read(KMAddressRelease);
    session.pluginRole = on(read(KMAddressRole)) ? PluginRole::stem : PluginRole::master;
    // The chain is rebuilt as a whole through Settings::fromValues, from addresses 0 to
    // Settings::count - 1.
    std::array<float, Settings::count> chain{};
    for (std::uint32_t i = 0; i < Settings::count; ++i) chain[i] = read(i);
    session.settings = Settings::fromValues(chain);
    session.sound.width = read(KMAddressWidth);
    session.sound.truePeak = on(read(KMAddressTruePeak));
    // Example: 20.4 rounds to 20 and clamps to 16, 0 or a negative count becomes 1, and NaN falls
    // back to 1, so the rebuilt equalizer always has one to sixteen points.
    const auto count = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(roundedInteger(read(KMAddressBandCount), 1), 1, bandSlots));
    std::vector<EQBand> eq;
    eq.reserve(count);
    for (std::uint32_t band = 0; band < count; ++band) eq.push_back(readBand(band, read));
    // The old points are replaced, not merged, and only the first `count` slots are read.
    session.eq = std::move(eq);
}

} // namespace kovix::models
