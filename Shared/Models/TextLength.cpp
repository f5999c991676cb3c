/*
 * Counts user-perceived characters by walking UTF-8 code points and asking utf8proc, with its
 * carried state, whether each one starts a new grapheme cluster.
 */
#include "TextLength.h"

#include <utf8proc.h>

namespace kovix::models {

std::size_t userPerceivedLength(std::string_view utf8) {
    const auto* cursor = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    auto left = static_cast<utf8proc_ssize_t>(utf8.size());
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = -1;
    std::size_t count = 0;
    while (left > 0) {
        utf8proc_int32_t codePoint = 0;
        utf8proc_ssize_t length = utf8proc_iterate(cursor, left, &codePoint);
        if (length < 0) {
            // A malformed byte is consumed alone as U+FFFD. Because that character breaks from its
            // neighbours, each such byte counts once.
            codePoint = 0xFFFD; // replacement character: breaks from its neighbours
            length = 1;
        }
        // The first code point always opens a cluster; after that, the carried state lets
        // sequences such as emoji joined by zero-width joiners stay one cluster.
        if (previous < 0 || utf8proc_grapheme_break_stateful(previous, codePoint, &state)) ++count;
        previous = codePoint;
        cursor += length;
        left -= length;
    }
    return count;
}

} // namespace kovix::models
