/*
 * Builds, once, the description of every host parameter from three row tables: nine chain values,
 * nine fields repeated for each of 16 EQ points, and six options. specOf turns a row into a
 * ParameterSpec, and makeTable pairs each spec with the value a new session holds at its address.
 * Lookups go through the cached table.
 */
#include "ParameterTable.h"

#include "AutomationMap.h"
#include "FilterKind.h"
#include "Session.h"
#include "Settings.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kovix::audiounit {

namespace {

using platform::ParameterUnit;

// One parameter's shape before its address is attached; canRamp alone decides whether hosts get
// the ramp flag.
struct Row {
    const char* identifier;
    const char* name;
    ParameterUnit unit;
    float minimum;
    float maximum;
    bool canRamp;
};

// The zero ranges here are replaced in makeTable from models::settingsRanges, so only identifier,
// name, unit and ramp flag are used.
constexpr Row chainRows[KMChainValueCount] = {
    {"input", "Eingang", ParameterUnit::decibels, 0, 0, true},
    {"low", "Bass", ParameterUnit::decibels, 0, 0, true},
    {"high", "Höhen", ParameterUnit::decibels, 0, 0, true},
    {"threshold", "Schwelle", ParameterUnit::decibels, 0, 0, true},
    {"ratio", "Verhältnis", ParameterUnit::ratio, 0, 0, true},
    {"makeup", "Ausgang", ParameterUnit::decibels, 0, 0, true},
    {"ceiling", "Peak-Grenze", ParameterUnit::decibels, 0, 0, true},
    {"mix", "Bearbeitung", ParameterUnit::percent, 0, 0, true},
    {"bypass", "Original", ParameterUnit::boolean, 0, 0, false},
};

// Fields 0-8 of an EQ point; the identifier column is unused (eq<band>_<field>).
constexpr Row bandRows[9] = {
    {"", "Frequenz", ParameterUnit::hertz, 20, 20000, true},
    {"", "Pegel", ParameterUnit::decibels, -18, 18, true},
    {"", "Breite Q", ParameterUnit::generic, 0.2f, 12, true},
    {"", "Aktiv", ParameterUnit::boolean, 0, 1, false},
    {"", "Filtertyp", ParameterUnit::indexed, 0, 3, false},
    {"", "Steilheit Stufen", ParameterUnit::indexed, 1, 4, false},
    {"", "Dynamisch", ParameterUnit::boolean, 0, 1, false},
    {"", "Dynamik-Schwelle", ParameterUnit::decibels, -60, 0, true},
    {"", "Max. Absenkung", ParameterUnit::decibels, 0, 18, true},
};

constexpr Row optionRows[6] = {
    {"stereoWidth", "Stereo-Breite", ParameterUnit::percent, 0, 200, true},
    {"truePeak", "True-Peak-Begrenzung", ParameterUnit::boolean, 0, 1, false},
    {"eqCount", "EQ-Punktzahl", ParameterUnit::indexed, 1, 16, false},
    {"pluginRole", "Betriebsart: Master / Stem", ParameterUnit::indexed, 0, 1, false},
    {"compressorAttack", "Kompressor-Reaktionszeit", ParameterUnit::milliseconds, 0.1f, 200, true},
    {"compressorRelease", "Kompressor-Erholungszeit", ParameterUnit::milliseconds, 10, 2000, true},
};

// Identifier and name come in separately so that EQ fields can pass generated ones instead of the
// row's.
platform::ParameterSpec specOf(const Row& row, std::string identifier, std::string name,
                               std::uint32_t address) {
    platform::ParameterSpec spec;
    spec.identifier = std::move(identifier);
    spec.displayName = std::move(name);
    spec.address = address;
    spec.minValue = row.minimum;
    spec.maxValue = row.maximum;
    spec.unit = row.unit;
    spec.flags = platform::kParameterFlag_IsReadable | platform::kParameterFlag_IsWritable |
                 (row.canRamp ? platform::kParameterFlag_CanRamp : 0);
    return spec;
}

std::vector<ParameterDescription> makeTable() {
    const models::AutomationValues initial = models::automationValues(models::Session());
    std::vector<ParameterDescription> table;
    table.reserve(models::automationAddressCount);
    const auto add = [&](platform::ParameterSpec spec) {
        const float value = initial.at(static_cast<std::uint32_t>(spec.address));
        table.push_back({std::move(spec), value});
    };

    for (std::uint32_t i = 0; i < KMChainValueCount; ++i) {
        Row row = chainRows[i];
        row.minimum = models::settingsRanges[i].lowest; // the chain's one range table
        row.maximum = models::settingsRanges[i].highest;
        add(specOf(row, row.identifier, row.name, i));
    }
    for (std::uint32_t band = 1; band <= 16; ++band) {
        for (std::uint32_t field = 0; field < 9; ++field) {
            const Row& row = bandRows[field];
            // Band 16, field 8 gives "eq16_8" at KMAddressBandBase + 10 * 15 + 8 =
            // KMAddressBandBase + 158; the stride of ten leaves one address per band unassigned.
            auto spec = specOf(row, "eq" + std::to_string(band) + "_" + std::to_string(field),
                               "EQ " + std::to_string(band) + " · " + row.name,
                               KMAddressBandBase + 10 * (band - 1) + field);
            // Value strings follow the order of models::allFilterKinds, so index n names the n-th
            // kind.
            if (field == KMBandKind)
                for (models::FilterKind kind : models::allFilterKinds)
                    spec.valueStrings.emplace_back(models::title(kind));
            add(std::move(spec));
        }
    }
    for (std::uint32_t i = 0; i < std::size(optionRows); ++i) {
        const Row& row = optionRows[i];
        // Options take consecutive addresses from KMAddressWidth in row order, so
        // compressorRelease sits at KMAddressWidth + 5.
        auto spec = specOf(row, row.identifier, row.name, KMAddressWidth + i);
        if (spec.address == KMAddressRole)
            spec.valueStrings = {"Master / Gesamtsumme", "Stem / Einzelspur"};
        add(std::move(spec));
    }
    return table;
}

} // namespace

std::span<const ParameterDescription> parameterDescriptions() {
    // A function-local static is initialized once even under concurrent first calls, and the span
    // stays valid for the program's life.
    static const std::vector<ParameterDescription> table = makeTable();
    return table;
}

const ParameterDescription* parameterDescription(std::uint64_t address) {
    const auto table = parameterDescriptions();
    // Linear search; the result points into the static table.
    const auto found = std::find_if(table.begin(), table.end(),
                                    [address](const auto& d) { return d.spec.address == address; });
    return found == table.end() ? nullptr : &*found;
}

} // namespace kovix::audiounit
