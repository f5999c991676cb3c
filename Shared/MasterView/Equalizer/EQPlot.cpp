/*
 * Paints the EQ plot and turns mouse input into band edits. paintEvent draws the spectrum directly
 * each time, then reuses a cached pixmap of grid, curves and points that paintLayer rebuilds only
 * when the LayerKey of band copy, graph rate, size, pixel ratio, current band and curve switch
 * differs from the stored one. The mouse handlers share dragged_ and pressPosition_ with the
 * panel's dragOrigin: a press selects and records the point's position, a move writes the band
 * from that origin plus the total translation, and a release clears both. Values and positions
 * convert only through PlotGeometry, and hits are found only through pointAt.
 */
#include "EQPlot.h"

#include "BandColors.h"
#include "EQLook.h"
#include "EQResponse.h"
#include "EqualizerPanel.h"
#include "Look.h"
#include "SpectrumBackdrop.h"
#include "Tooltips.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace kovix::view::eq {

namespace {

// Side of the square hit box around a point, the same 28 as the box its number is drawn in.
constexpr double kPointSize = 28;
const QColor kLabelGray(142, 142, 147);

QFont labelFont() {
    return fontOfSize(QStringLiteral("DejaVu Sans Mono"), 9);
}

// A 60 by 16 box centred on the given point, wide enough for labels such as "+18" or "20k".
void drawCentredText(QPainter& painter, QPointF centre, const QString& text) {
    const QRectF box(centre.x() - 30, centre.y() - 8, 60, 16);
    painter.drawText(box, Qt::AlignCenter, text);
}

QString gainLabel(int gain) {
    return gain > 0 ? QStringLiteral("+") + QString::number(gain) : QString::number(gain);
}

QString frequencyLabel(int frequency) {
    // Integer division truncates, which is exact for the grid values used: 20000 gives "20k".
    return frequency < 1000 ? QString::number(frequency)
                            : QString::number(frequency / 1000) + QStringLiteral("k");
}

} // namespace

EQPlot::EQPlot(EqualizerPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    setObjectName(QStringLiteral("eqPlot"));
    setFixedHeight(int(kPlotHeight));
    setMinimumWidth(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QPointF EQPlot::pointPosition(const models::EQBand& band) const {
    const PlotGeometry geometry(width(), height());
    return {geometry.xPosition(band.frequency), geometry.yPosition(markerGain(band))};
}

std::optional<int> EQPlot::pointAt(QPointF position) const {
    const auto& bands = panel_.model().editEQ();
    auto hits = [&](int index) {
        const QPointF centre = pointPosition(bands[index]);
        return std::abs(position.x() - centre.x()) <= kPointSize / 2 &&
               std::abs(position.y() - centre.y()) <= kPointSize / 2;
    };
    const int current = panel_.current();
    // The current point wins where points overlap; it is tested first and expects current to index
    // a band.
    if (hits(current)) return current;
    // Searching from the highest index down matches drawing order, where later points lie on top.
    for (int i = int(bands.size()) - 1; i >= 0; --i)
        if (hits(i)) return i;
    return std::nullopt;
}

void EQPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(frame);
    painter.fillPath(frame, QColor(0, 0, 0, 51));
    // The spectrum stays outside the cached layer since it changes far more often than the bands.
    paintSpectrumBackdrop(painter, panel_.model().readout().snapshot().spectrum, size());

    LayerKey key{panel_.model().editEQ(),
                 panel_.model().graphSampleRate(),
                 size(),
                 devicePixelRatioF(),
                 panel_.current(),
                 panel_.showAllCurves()};
    if (!layerKey_ || !(*layerKey_ == key)) {
        // The pixmap is in device pixels: 400 by 280 at ratio 2 gives 800 by 560, drawn back at
        // logical size.
        layer_ = QPixmap(size() * key.pixelRatio);
        layer_.setDevicePixelRatio(key.pixelRatio);
        layer_.fill(Qt::transparent);
        QPainter layerPainter(&layer_);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        // The key is stored before painting because paintLayer reads bands, rate, current and
        // switch from layerKey_.
        layerKey_ = std::move(key);
        paintLayer(layerPainter);
    }
    painter.drawPixmap(0, 0, layer_);
}

void EQPlot::paintLayer(QPainter& painter) const {
    const PlotGeometry r(width(), height());
    const auto& bands = layerKey_->bands;
    painter.setFont(labelFont());

    // Seven lines from -18 to +18 dB every 6 dB, the 0 dB line brighter; labels sit in the 34 wide
    // left margin.
    for (int gain = -18; gain <= 18; gain += 6) {
        const double y = r.yPosition(gain);
        painter.setPen(QPen(withOpacity(Qt::white, gain == 0 ? 0.24 : 0.07), 1));
        painter.drawLine(QPointF(r.left, y), QPointF(r.right(), y));
        painter.setPen(kLabelGray);
        drawCentredText(painter, QPointF(15, y), gainLabel(gain));
    }
    for (int frequency : {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}) {
        const double x = r.xPosition(frequency);
        painter.setPen(QPen(withOpacity(Qt::white, 0.07), 1));
        painter.drawLine(QPointF(x, r.top), QPointF(x, r.bottom()));
        painter.setPen(kLabelGray);
        // Frequency labels sit at height - 7, inside the 20 pixel margin below the plot's bottom
        // edge.
        drawCentredText(painter, QPointF(x, height() - 7), frequencyLabel(frequency));
    }

    // One response per band and frequency, shared by the band's curve and the sum.
    const ResponseTable table = responseTable(bands, layerKey_->sampleRate);
    const auto& frequencies = curveFrequencies();
    auto curve = [&](const std::array<double, kCurvePoints>& values) {
        QPainterPath path;
        path.moveTo(r.xPosition(frequencies[0]), r.yPosition(values[0]));
        for (int i = 1; i < kCurvePoints; ++i)
            path.lineTo(r.xPosition(frequencies[i]), r.yPosition(values[i]));
        return path;
    };
    const int current = layerKey_->current;
    painter.setBrush(Qt::NoBrush);
    for (int j = 0; j < int(bands.size()); ++j) {
        // Disabled bands get no curve; with the switch off only the current band's curve is drawn.
        if (!bands[j].enabled || (!layerKey_->showAllCurves && j != current)) continue;
        QPen pen(withOpacity(bandColor(j), j == current ? 0.8 : 0.4), j == current ? 1.5 : 1.0);
        pen.setCapStyle(Qt::FlatCap);
        // Qt counts dashes in pen widths: 4 points on, 4 off at width 1.5.
        if (j == current) pen.setDashPattern({4 / 1.5, 4 / 1.5});
        painter.setPen(pen);
        painter.drawPath(curve(table.bands[j]));
    }
    // The sum is drawn after the single curves so it lies on top; it covers every band, whatever
    // the switch says.
    painter.setPen(QPen(accent(), 2));
    painter.drawPath(curve(table.sum));

    // Points, the current one on top.
    QFont number = fontOfSize(QStringLiteral("DejaVu Sans"), 9);
    number.setBold(true);
    painter.setFont(number);
    auto drawPoint = [&](int i) {
        const models::EQBand& band = bands[i];
        const QPointF centre(r.xPosition(band.frequency), r.yPosition(markerGain(band)));
        painter.setPen(Qt::NoPen);
        // A disabled band keeps its point, faint and with a white number instead of black.
        painter.setBrush(withOpacity(bandColor(i), band.enabled ? 0.9 : 0.2));
        painter.drawEllipse(centre, 8, 8);
        painter.setBrush(Qt::NoBrush);
        if (i == current) {
            painter.setPen(QPen(Qt::white, 1.5));
            painter.drawEllipse(centre, 11.5, 11.5);
        }
        painter.setPen(band.enabled ? Qt::black : Qt::white);
        painter.drawText(QRectF(centre.x() - 14, centre.y() - 14, 28, 28), Qt::AlignCenter,
                         QString::number(i + 1));
    };
    // Every other point first, then the current one, so it is never hidden.
    for (int i = 0; i < int(bands.size()); ++i)
        if (i != current) drawPoint(i);
    drawPoint(current);
}

void EQPlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::optional<int> hit = pointAt(event->position());
    if (!hit) return;
    // Selecting first commits a pending entry, so the drag starts from the band it leaves.
    panel_.select(*hit);
    // dragged_ marks a drag in progress; pressPosition_ is the base for the total translation.
    dragged_ = hit;
    pressPosition_ = event->position();
    // The origin is the point's own position, so the point keeps its offset from the pointer while
    // dragged.
    panel_.dragOrigin() = pointPosition(panel_.model().editEQ()[*hit]);
}

void EQPlot::mouseMoveEvent(QMouseEvent* event) {
    // Nothing happens without a press on a point or once the origin has been cleared.
    if (!dragged_ || !panel_.dragOrigin()) return;
    const QPointF translation = event->position() - pressPosition_;
    // A press without movement only selects: writing would round the frequency's last bits.
    if (translation.isNull()) return;
    auto& model = panel_.model();
    const auto& bands = model.editEQ();
    // A band removed while the pointer was down is not written.
    if (*dragged_ >= int(bands.size())) return;
    const PlotGeometry r(width(), height());
    const QPointF target = *panel_.dragOrigin() + translation;
    // Clamping to the rectangle keeps frequency and gain within the axes even when the pointer
    // leaves the plot.
    const double x = std::clamp(target.x(), r.left, r.right());
    const double y = std::clamp(target.y(), r.top, r.bottom());
    models::EQBand band = bands[*dragged_];
    // An axis the pointer has not left keeps its value: the position round trip would change
    // its last bits (and a vertical drag would move a cut).
    const QPointF origin = *panel_.dragOrigin();
    if (x != origin.x())
        band.frequency = pointerFrequency(r.frequencyAt(x), model.graphSampleRate());
    // Only bells move vertically; a cut or notch keeps its gain.
    if (band.kind == models::FilterKind::bell && y != origin.y()) band.gain = r.gainAt(y);
    // Moving more than 1 pixel in x plus y switches a disabled band on; a tiny jitter does not.
    if (std::abs(translation.x()) + std::abs(translation.y()) > 1) band.enabled = true;
    model.setBand(*dragged_, band);
    panel_.requestRefresh();
}

void EQPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Both are cleared on any left release, drag or not.
    dragged_.reset();
    panel_.dragOrigin().reset();
}

void EQPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on an existing point adds nothing.
    if (event->button() != Qt::LeftButton || pointAt(event->position())) return;
    const PlotGeometry r(width(), height());
    const QPointF p = event->position();
    // Clicks in the margins around the rectangle are ignored.
    if (!r.contains(p.x(), p.y())) return;
    // addBand yields no index when it adds no band, and the selection then stays as it is.
    if (const auto index = panel_.model().addBand(r.frequencyAt(p.x()), r.gainAt(p.y())))
        panel_.select(*index);
}

bool EQPlot::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> hit = pointAt(help->pos());
    const QString text = hit ? tooltip::eq::kPointHead + QString::number(*hit + 1) +
                                   QString::fromUtf8(tooltip::eq::kPointTail)
                             : QString::fromUtf8(tooltip::eq::kPlotSurface);
    QToolTip::showText(help->globalPos(), text, this);
    // Returning true keeps the default tooltip handling from running as well.
    return true;
}

} // namespace kovix::view::eq
