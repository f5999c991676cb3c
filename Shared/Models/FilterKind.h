// The shape of one equalizer point.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kovix::models {

// Values are the engine's filter codes (KMFilterBell ... KMFilterNotch).
enum class FilterKind : std::int32_t { bell = 0, highPass = 1, lowPass = 2, notch = 3 };

// Code order: other layers pick a kind from a code by indexing this list.
inline constexpr std::array<FilterKind, 4> allFilterKinds{FilterKind::bell, FilterKind::highPass,
                                                          FilterKind::lowPass, FilterKind::notch};

constexpr std::int32_t code(FilterKind kind) noexcept {
    return static_cast<std::int32_t>(kind);
}

constexpr bool isCut(FilterKind kind) noexcept {
    return kind == FilterKind::highPass || kind == FilterKind::lowPass;
}

// The document form, e.g. "highPass".
std::string_view rawValue(FilterKind kind) noexcept;

// German name shown in the filter chooser.
std::string_view title(FilterKind kind) noexcept;

// Exact, case-sensitive match of a raw value.
std::optional<FilterKind> filterKindFromRawValue(std::string_view text) noexcept;

} // namespace kovix::models
