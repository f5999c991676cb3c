// The live spectrum behind the EQ plot: 64 levels (dBFS) spread evenly across the plot
// rectangle, 0 dBFS at its top, -90 dBFS or less on its bottom edge, filled and outlined in
// faint white. Any other number of levels draws nothing. Main thread only.
#pragma once

#include <QSizeF>
#include <vector>

class QPainter;

namespace kovix::view::eq {

void paintSpectrumBackdrop(QPainter& painter, const std::vector<float>& spectrum, QSizeF viewSize);

} // namespace kovix::view::eq
