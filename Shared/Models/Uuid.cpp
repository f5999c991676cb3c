#include "Uuid.h"

#include <uuid.h>

namespace kovix::models {

namespace {
constexpr std::size_t textLength = 36;
}

Uuid Uuid::random() {
    Bytes bytes;
    uuid_generate_random(bytes.data());
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // uuid_parse reads a C string: copying exactly 36 characters keeps an embedded NUL or a
    // longer text from being mistaken for a shorter valid one.
    if (text.size() != textLength) return std::nullopt;
    char terminated[textLength + 1] = {};
    text.copy(terminated, textLength);
    Bytes bytes;
    if (uuid_parse(terminated, bytes.data()) != 0) return std::nullopt;
    return Uuid(bytes);
}

std::string Uuid::text() const {
    char buffer[textLength + 1];
    uuid_unparse_upper(bytes_.data(), buffer);
    return std::string(buffer, textLength);
}

std::string uuidName(std::string_view prefix, std::string_view suffix) {
    std::string name(prefix);
    name += Uuid::random().text();
    name += suffix;
    return name;
}

bool isUuidName(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.size() != prefix.size() + textLength + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return false;
    const std::string_view middle = name.substr(prefix.size(), textLength);
    const auto id = Uuid::parse(middle);
    return id && id->text() == middle;
}

} // namespace kovix::models
