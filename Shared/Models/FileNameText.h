// File names as text for the session and the user.
#pragma once

#include <filesystem>
#include <string>

namespace kovix::models {

// The last path component as UTF-8 text. Linux file names are bytes: valid UTF-8 stays as it
// is, each byte of a malformed sequence becomes U+FFFD, as Qt decodes file names in a UTF-8
// locale, so a Latin-1 name ("Lied_\xe4.wav") can be saved as JSON. Only for text: the file
// itself is still opened by the bytes of its path.
std::string fileNameText(const std::filesystem::path& file);

} // namespace kovix::models
