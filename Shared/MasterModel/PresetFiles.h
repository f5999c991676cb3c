// The preset file format and the library folder, without the model: cleaning a name into a
// file name, listing the folder, reading a preset with a size limit and writing one atomically.
//
// Every function runs on its caller's thread (the main thread: presets are small) and throws a
// DomainError with a German description for file-system faults, MasterError(invalidPreset) for
// a file that is no preset (too large, not a regular file), and the session model's
// DecodingError for text that is no session.
#pragma once

#include "Session.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace kovix::workflow::presets {

inline constexpr const char* extension = ".kovimaster";
inline constexpr std::size_t maximumBytes = 1'999'999;

// Trimmed; "/", ":" and "\" become "-"; the first 100 characters; then shortened on a character
// boundary until the name with its extension fits a 255-byte file name. None when empty.
std::optional<QString> cleanedName(const QString& name);

// The folder's entries whose extension is exactly ".kovimaster", in natural order of their file
// names (digit runs by value), hidden files included.
std::vector<std::filesystem::path> list(const std::filesystem::path& folder);

// Reads at most maximumBytes + 1 bytes of a regular file, without blocking on a FIFO; then
// decodes and validates the session.
models::Session read(const std::filesystem::path& file);

// The session as compact JSON, written aside and moved into place.
void write(const std::filesystem::path& file, const models::Session& session);

} // namespace kovix::workflow::presets
