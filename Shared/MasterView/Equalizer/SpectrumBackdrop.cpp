/*
 * Outlines a closed area from the plot's bottom-left corner, through one point per level, to its
 * bottom-right corner, in the plot rectangle given by PlotGeometry.
 */
#include "SpectrumBackdrop.h"

#include "EQLook.h"
#include "EQResponse.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kovix::view::eq {

void paintSpectrumBackdrop(QPainter& painter, const std::vector<float>& spectrum, QSizeF viewSize) {
    if (spectrum.size() != 64) return;
    const PlotGeometry r(viewSize.width(), viewSize.height());
    QPainterPath shape;
    shape.moveTo(r.left, r.bottom());
    for (int i = 0; i < 64; ++i) {
        const double level = std::clamp(double(spectrum[i]), -90.0, 0.0);
        // x runs from the left edge (i = 0) to the right edge (i = 63); -45 dBFS lands halfway up,
        // since (-45 + 90) / 90 = 0.5.
        shape.lineTo(r.left + i / 63.0 * r.width, r.bottom() - (level + 90) / 90 * r.height);
    }
    shape.lineTo(r.right(), r.bottom());
    shape.closeSubpath();
    painter.fillPath(shape, withOpacity(Qt::white, 0.09));
    painter.strokePath(shape, QPen(withOpacity(Qt::white, 0.18), 1));
}

} // namespace kovix::view::eq
