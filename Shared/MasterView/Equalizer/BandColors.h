// The colour of each equalizer band: six named colours, then golden-ratio hues.
#pragma once

#include <QColor>

namespace kovix::view::eq {

QColor bandColor(int index);

} // namespace kovix::view::eq
