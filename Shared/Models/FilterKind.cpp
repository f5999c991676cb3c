/*
 * Both name lookups index one table by the enum's code, so the table rows must stay in code order.
 * Parsing compares the text with each kind's document name in turn and yields nullopt when none
 * matches.
 */
#include "FilterKind.h"

namespace kovix::models {

namespace {
struct KindNames {
    std::string_view raw;
    std::string_view title;
};

// Indexed by code.
constexpr std::array<KindNames, 4> names{{
    {"bell", "Glocke"},
    {"highPass", "Tiefenschnitt"},
    {"lowPass", "Höhenschnitt"},
    {"notch", "Kerbfilter"},
}};
} // namespace

std::string_view rawValue(FilterKind kind) noexcept {
    return names[code(kind)].raw;
}

std::string_view title(FilterKind kind) noexcept {
    return names[code(kind)].title;
}

std::optional<FilterKind> filterKindFromRawValue(std::string_view text) noexcept {
    for (FilterKind kind : allFilterKinds)
        if (rawValue(kind) == text) return kind;
    return std::nullopt;
}

} // namespace kovix::models
