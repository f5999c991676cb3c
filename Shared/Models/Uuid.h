// The identity of a stem, and the unique names of temporary items.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kovix::models {

class Uuid {
public:
    static Uuid random();

    // The 36-character hyphenated form, hexadecimal digits in either case.
    static std::optional<Uuid> parse(std::string_view text);

    // Upper-case hyphenated form.
    std::string text() const;

    bool operator==(const Uuid&) const = default;

private:
    using Bytes = std::array<unsigned char, 16>;
    explicit Uuid(const Bytes& bytes) noexcept : bytes_(bytes) {}

    Bytes bytes_;
};

// The name of a new temporary item: prefix + a new UUID's upper-case text + suffix.
std::string uuidName(std::string_view prefix, std::string_view suffix);

// True when `name` is exactly such a name: the way to tell the system's own temporary items
// apart from anything else in a folder.
bool isUuidName(std::string_view name, std::string_view prefix, std::string_view suffix);

} // namespace kovix::models
