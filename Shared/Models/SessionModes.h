// The three states a session names by text: the plug-in's role, the application's mode and the
// loudness target that applies. Inside the code they are enums; their raw values are the texts
// of the session document (and of the views' pickers), converted only here.
#pragma once

#include <string_view>

namespace kovix::models {

// `unknown` stands for any other text a document held: reading takes it (reading checks no
// allowed values), Session::validated() refuses it, and its raw value is the empty text.

// What a plug-in instance processes: the whole mix ("Master") or one track or bus ("Stem").
enum class PluginRole { master, stem, unknown };
// What the application masters: one song file ("Stereo") or stems ("Stems").
enum class Mode { stereo, stems, unknown };
// Which target steers the suggestion and the export normalisation: "RMS" or "LUFS".
enum class LoudnessMode { rms, lufs, unknown };

std::string_view rawValue(PluginRole role) noexcept;
std::string_view rawValue(Mode mode) noexcept;
std::string_view rawValue(LoudnessMode mode) noexcept;

// Exact, case-sensitive matches; every other text gives `unknown`.
PluginRole pluginRoleFromRawValue(std::string_view text) noexcept;
Mode modeFromRawValue(std::string_view text) noexcept;
LoudnessMode loudnessModeFromRawValue(std::string_view text) noexcept;

} // namespace kovix::models
