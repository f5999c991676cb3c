/*
 * Decodes the file name's bytes with utf8proc_iterate. Each valid sequence is copied as its own
 * bytes. On a decoding error a U+FFFD is appended and the scan moves on by one byte, so decoding
 * resumes at the next byte.
 */
#include "FileNameText.h"

#include <utf8proc.h>

namespace kovix::models {

std::string fileNameText(const std::filesystem::path& file) {
    const std::string bytes = file.filename().string();
    std::string text;
    text.reserve(bytes.size());
    const auto* cursor = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
    auto left = static_cast<utf8proc_ssize_t>(bytes.size());
    while (left > 0) {
        utf8proc_int32_t codePoint = 0;
        utf8proc_ssize_t length = utf8proc_iterate(cursor, left, &codePoint);
        if (length < 0) {
            text += "\xEF\xBF\xBD"; // U+FFFD
            length = 1;
        } else {
            text.append(reinterpret_cast<const char*>(cursor), std::size_t(length));
        }
        cursor += length;
        left -= length;
    }
    return text;
}

} // namespace kovix::models
