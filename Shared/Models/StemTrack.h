// One stem of a stem session, with its own chain.
#pragma once

#include "DynamicsSettings.h"
#include "EQBand.h"
#include "Settings.h"
#include "Uuid.h"

#include <string>
#include <vector>

namespace kovix::models {

struct StemTrack {
    Uuid id;              // identity in lists, key of the stem's audio in caches and packages
    std::string name;     // display name
    std::string fileName; // a plain last path component
    double level = 0;     // dB in the stem mix
    double pan = 0;       // -1 left .. 1 right
    bool mute = false;
    bool solo = false;
    Settings settings = defaultSettings();
    std::vector<EQBand> eq = EQBand::defaults();
    DynamicsSettings dynamics;

    // A fresh random id, neutral level and pan, the default chain with ratio 1.
    StemTrack(std::string name, std::string fileName);

    // A stem starts without compression: Settings() with ratio 1.
    static Settings defaultSettings() noexcept;

    // Checked, never repaired: even out-of-range settings make the stem invalid.
    bool valid() const;

    bool operator==(const StemTrack&) const = default;
};

} // namespace kovix::models
