/*
 * Formats numbers with std::to_chars, which ignores the locale, and maps unmeasured levels to an
 * em dash.
 */
#include "ReadoutText.h"

#include <charconv>

namespace kovix::view {

QString fixedDecimals(double value, int decimals) {
    char text[400]; // enough for any double in fixed notation
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminator, so the length comes from result.ptr.
    return QString::fromLatin1(text, result.ptr - text);
}

bool isMeasuredLevel(float levelDb) {
    // NaN fails this comparison, so it counts as not measured as well.
    return levelDb > -179.0f;
}

QString levelOrDash(float levelDb, int decimals, const QString& unit) {
    if (!isMeasuredLevel(levelDb)) return QStringLiteral("—");
    return unit.isEmpty() ? fixedDecimals(levelDb, decimals)
                          : fixedDecimals(levelDb, decimals) + u' ' + unit;
}

} // namespace kovix::view
