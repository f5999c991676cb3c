/*
 * Maps an equalizer band's index to its colour.
 */
#include "BandColors.h"

#include <array>
#include <cmath>

namespace kovix::view::eq {

QColor bandColor(int index) {
    // Orange, yellow, green, cyan, blue, purple.
    static const std::array<QColor, 6> named = {QColor(255, 149, 0), QColor(255, 204, 0),
                                                QColor(52, 199, 89), QColor(50, 173, 230),
                                                QColor(0, 122, 255), QColor(175, 82, 222)};
    if (index >= 0 && index < int(named.size())) return named[index];
    double whole = 0;
    // Past the table, the fractional part of |index| times 0.618... spreads the hues; index 6
    // gives 3.708..., so the hue is about 0.708. Negative indices also land here and use their
    // absolute value.
    const double hue = std::modf(std::abs(index) * 0.61803398875, &whole);
    return QColor::fromHsvF(float(hue), 0.7f, 0.95f);
}

} // namespace kovix::view::eq
