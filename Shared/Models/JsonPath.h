// Where a value sits in a document, e.g. "stems[2].eq[0].kind", for error messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovix::models {

// A chain of stack-allocated nodes: a child refers to its parent, so it must not outlive it.
// Rendering happens only when an error is reported, so walking a document stays cheap.
class JsonPath {
public:
    static JsonPath root() noexcept { return JsonPath(nullptr, {}, 0, false); }

    JsonPath key(std::string_view name) const noexcept { return JsonPath(this, name, 0, false); }
    JsonPath index(std::size_t position) const noexcept {
        return JsonPath(this, {}, position, true);
    }

    // Empty for the root.
    std::string text() const;

private:
    JsonPath(const JsonPath* parent, std::string_view key, std::size_t index, bool isIndex) noexcept
        : parent_(parent), key_(key), index_(index), isIndex_(isIndex) {}

    const JsonPath* parent_;
    std::string_view key_;
    std::size_t index_;
    bool isIndex_;
};

} // namespace kovix::models
