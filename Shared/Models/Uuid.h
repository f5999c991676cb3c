// The identity of a stem.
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

} // namespace kovix::models
