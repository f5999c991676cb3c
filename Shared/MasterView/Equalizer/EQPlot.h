// The EQ plot: the live spectrum behind a grid, each band's response, their sum on top and one
// numbered, draggable point per band. A double click on free space adds a bell there.
//
// Rules:
// - Pressing a point only selects it; a drag writes the band from the first event that moved
//   the pointer, always from the point's origin plus the total translation (no drift), and a
//   band that vanished while the pointer was down is left alone.
// - Grid, curves and points are drawn into a cached layer keyed on the bands, the graph rate,
//   the size, the current band and the curve switch, so a new spectrum (up to ten times a
//   second) evaluates no response.
// Main thread only.
#pragma once

#include "EQBand.h"

#include <QPixmap>
#include <QWidget>
#include <optional>
#include <vector>

namespace kovix::view {
class EqualizerPanel;
}

namespace kovix::view::eq {

class EQPlot final : public QWidget {
    Q_OBJECT

public:
    explicit EQPlot(EqualizerPanel& panel, QWidget* parent = nullptr);

    // The index of the point under a position: the current point first, then higher indices.
    std::optional<int> pointAt(QPointF position) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct LayerKey {
        std::vector<models::EQBand> bands;
        double sampleRate;
        QSize size;
        qreal pixelRatio;
        int current;
        bool showAllCurves;
        bool operator==(const LayerKey&) const = default;
    };

    void paintSpectrum(QPainter& painter) const;
    void paintLayer(QPainter& painter) const;
    QPointF pointPosition(const models::EQBand& band) const;

    EqualizerPanel& panel_;
    std::optional<LayerKey> layerKey_;
    QPixmap layer_;
    std::optional<int> dragged_;
    QPointF pressPosition_;
};

} // namespace kovix::view::eq
