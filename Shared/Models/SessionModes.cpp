/*
 * Converts each of the three session enums to and from its document text through a fixed two-entry
 * table per enum. Both directions scan the table in order. `unknown` has no entry, so its raw
 * value is the empty view, and any text without an exact match reads as `unknown`.
 */
#include "SessionModes.h"

#include <array>
#include <utility>

namespace kovix::models {

namespace {

template <class State>
using Names = std::array<std::pair<State, std::string_view>, 2>;

constexpr Names<PluginRole> roleNames{{{PluginRole::master, "Master"}, {PluginRole::stem, "Stem"}}};
constexpr Names<Mode> modeNames{{{Mode::stereo, "Stereo"}, {Mode::stems, "Stems"}}};
constexpr Names<LoudnessMode> loudnessNames{
    {{LoudnessMode::rms, "RMS"}, {LoudnessMode::lufs, "LUFS"}}};

template <class State>
std::string_view nameOf(const Names<State>& names, State state) noexcept {
    for (const auto& [named, text] : names)
        if (named == state) return text;
    // Reached only for `unknown`; an empty view has no table entry, so reading it back also gives
    // unknown.
    return {};
}

template <class State>
State stateNamed(const Names<State>& names, std::string_view text) noexcept {
    for (const auto& [state, name] : names)
        if (name == text) return state;
    // The comparison is exact and case-sensitive: "stereo" gives Mode::unknown.
    return State::unknown;
}

} // namespace

std::string_view rawValue(PluginRole role) noexcept {
    return nameOf(roleNames, role);
}

std::string_view rawValue(Mode mode) noexcept {
    return nameOf(modeNames, mode);
}

std::string_view rawValue(LoudnessMode mode) noexcept {
    return nameOf(loudnessNames, mode);
}

PluginRole pluginRoleFromRawValue(std::string_view text) noexcept {
    return stateNamed(roleNames, text);
}

Mode modeFromRawValue(std::string_view text) noexcept {
    return stateNamed(modeNames, text);
}

LoudnessMode loudnessModeFromRawValue(std::string_view text) noexcept {
    return stateNamed(loudnessNames, text);
}

} // namespace kovix::models
