// The whole mastering document.
#pragma once

#include "DynamicsSettings.h"
#include "EQBand.h"
#include "ExportOptions.h"
#include "Profile.h"
#include "SessionModes.h"
#include "Settings.h"
#include "SoundSettings.h"
#include "StemTrack.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovix::models {

// Field order is the order of the document's keys. A plain value: copies share nothing.
struct Session {
    std::int64_t version = 1;
    PluginRole pluginRole = PluginRole::master;
    Mode mode = Mode::stereo;
    std::vector<StemTrack> stems;
    Settings settings; // the master chain
    std::optional<Profile> reference;
    std::optional<Profile> song; // song file, stem sum or live plug-in signal
    double influence = 65;       // percent the suggestion follows the reference
    bool preserveDynamics = true;
    double targetRMS = -16;                      // dB
    double targetLUFS = -14;                     // LUFS
    LoudnessMode loudnessMode = LoudnessMode::rms;
    std::vector<EQBand> eq = EQBand::defaults(); // position = engine band slot
    DynamicsSettings dynamics;
    SoundSettings sound;
    ExportOptions exportOptions; // the document key is "export"

    // The gate for every session from outside: throws MasterError(invalidPreset) at the first
    // failed check, else returns a copy whose settings are clamped. Nothing else is repaired.
    Session validated() const;

    bool operator==(const Session&) const = default;
};

} // namespace kovix::models
