// Lengths of texts as the user sees them.
#pragma once

#include <cstddef>
#include <string_view>

namespace kovix::models {

// Counts extended grapheme clusters (user-perceived characters) of UTF-8 text, so a flag or a
// family emoji counts as one; each byte of a malformed sequence counts as one character.
std::size_t userPerceivedLength(std::string_view utf8);

} // namespace kovix::models
