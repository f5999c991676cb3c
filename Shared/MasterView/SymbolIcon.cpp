/*
 * Draws a fixed set of named symbols as vector icons. Each name maps to a function that strokes
 * and fills in grid units with y growing downwards. symbolIcon() finds the name and hands its
 * drawing and a colour to a new SymbolEngine; an unknown name gives a null icon. Whenever Qt asks
 * that engine for a pixmap or to paint, it scales the drawing into an image of the requested size.
 * symbolNames() lists the names in the table's sorted key order.
 */
#include "SymbolIcon.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>

namespace kovix::view {
namespace {

// Every symbol is drawn on a 24 × 24 grid with a 2-unit pen, then scaled to the icon's size.
constexpr double kGrid = 24.0;

using Drawing = std::function<void(QPainter&)>;

// arcMoveTo puts the start on the arc itself, so the path has no line in from the origin. Angles
// follow Qt: they run counter-clockwise from three o'clock, and a negative sweep runs clockwise.
QPainterPath arc(double cx, double cy, double radius, double startDegrees, double sweepDegrees) {
    QPainterPath path;
    const QRectF box(cx - radius, cy - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(box, startDegrees);
    path.arcTo(box, startDegrees, sweepDegrees);
    return path;
}

// An open arrowhead at `tip`, pointing along `degrees` (0 = right, 90 = up), arms 5 units long.
QPainterPath arrowhead(QPointF tip, double degrees) {
    QPainterPath path;
    for (const double side : {-1.0, 1.0}) {
        // Each arm points back from the tip, 45 degrees to either side of the reverse direction;
        // the sine is negated because grid y grows downwards. For degrees 0, the arms end near tip
        // + (-3.54, -3.54) and tip + (-3.54, 3.54).
        const double angle = (degrees + 180 + side * 45) * M_PI / 180;
        path.moveTo(tip);
        path.lineTo(tip + QPointF(5 * std::cos(angle), -5 * std::sin(angle)));
    }
    return path;
}

// The first point starts the path and each later point adds a straight segment. The path is left
// open, and an empty list gives an empty path.
QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

// The open-topped tray of the save and share symbols.
QPainterPath tray() {
    // The top stays open between x 6 and 18, where the arrow's shaft at x 12 passes.
    return polyline({{6, 11}, {4, 11}, {4, 21}, {20, 21}, {20, 11}, {18, 11}});
}

void fill(QPainter& painter, const QPainterPath& path) {
    // Fills with the pen's colour, so filled parts match the strokes and fade with them.
    painter.fillPath(path, painter.pen().color());
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath circle(double cx, double cy, double radius) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), radius, radius);
    return path;
}

QPainterPath uTurn(bool backward) {
    // Drawn forward (arrow pointing right at the top), mirrored for backward.
    QPainterPath path;
    path.moveTo(9, 20);
    path.lineTo(9, 20);
    // The arc starts at the bottom of its circle, (9.5, 20), and sweeps clockwise through the left
    // side to the top, (9.5, 7). arcTo first joins the current point to that start with a short
    // line.
    path.arcTo(QRectF(3, 7, 13, 13), 270, -180);
    path.lineTo(20, 7);
    path.addPath(arrowhead({20, 7}, 0));
    // The matrix maps x to 24 - x and keeps y, mirroring about the grid's centre line, so the
    // arrowhead ends up at x 4 pointing left.
    return backward ? QTransform(-1, 0, 0, 1, kGrid, 0).map(path) : path;
}

QPainterPath counterclockwise(double cx, double cy, double radius) {
    // The arc runs counter-clockwise from 110 to 400, that is 40 degrees, leaving a 70-degree gap
    // at the upper right.
    QPainterPath path = arc(cx, cy, radius, 110, 290);
    const double start = 110 * M_PI / 180;
    // The arrowhead sits on the arc's start point and points along 200 degrees, the tangent there
    // for counter-clockwise travel.
    path.addPath(arrowhead({cx + radius * std::cos(start), cy - radius * std::sin(start)}, 200));
    return path;
}

// A function-local static, built on the first call. std::map keeps the names sorted, and that
// sorted order is the order symbolNames() returns.
const std::map<QString, Drawing>& drawings() {
    static const std::map<QString, Drawing> table = {
        {"arrow.counterclockwise", [](QPainter& p) { p.drawPath(counterclockwise(12, 12.5, 8)); }},
        {"arrow.counterclockwise.circle",
         [](QPainter& p) {
             p.drawPath(circle(12, 12, 10));
             p.drawPath(counterclockwise(12, 12.3, 4.8));
         }},
        {"arrow.uturn.backward", [](QPainter& p) { p.drawPath(uTurn(true)); }},
        {"arrow.uturn.forward", [](QPainter& p) { p.drawPath(uTurn(false)); }},
        {"folder",
         [](QPainter& p) {
             p.drawPath(
                 polyline({{3, 6}, {9, 6}, {11, 8.5}, {21, 8.5}, {21, 19}, {3, 19}, {3, 6}}));
             p.drawLine(QPointF(3, 11), QPointF(21, 11));
         }},
        {"headphones",
         [](QPainter& p) {
             // The band is the upper half circle of radius 8 around (12, 13), from (4, 13) over
             // the top to (20, 13).
             p.drawPath(arc(12, 13, 8, 180, -180));
             p.drawLine(QPointF(4, 13), QPointF(4, 16));
             p.drawLine(QPointF(20, 13), QPointF(20, 16));
             fill(p, roundedRect({3, 14, 4.5, 7}, 1.5));
             fill(p, roundedRect({16.5, 14, 4.5, 7}, 1.5));
         }},
        {"line.3.horizontal.decrease",
         [](QPainter& p) {
             p.drawLine(QPointF(3, 7), QPointF(21, 7));
             p.drawLine(QPointF(6, 12), QPointF(18, 12));
             p.drawLine(QPointF(9.5, 17), QPointF(14.5, 17));
         }},
        {"line.diagonal", [](QPainter& p) { p.drawLine(QPointF(5, 19), QPointF(19, 5)); }},
        {"minus.circle",
         [](QPainter& p) {
             p.drawPath(circle(12, 12, 9));
             p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
         }},
        {"pause.fill",
         [](QPainter& p) {
             fill(p, roundedRect({5.5, 4, 4.5, 16}, 1));
             fill(p, roundedRect({14, 4, 4.5, 16}, 1));
         }},
        {"play.fill",
         [](QPainter& p) {
             QPainterPath path = polyline({{6.5, 3.5}, {20, 12}, {6.5, 20.5}});
             path.closeSubpath();
             fill(p, path);
         }},
        {"minus", [](QPainter& p) { p.drawLine(QPointF(4, 12), QPointF(20, 12)); }},
        {"plus",
         [](QPainter& p) {
             p.drawLine(QPointF(12, 4), QPointF(12, 20));
             p.drawLine(QPointF(4, 12), QPointF(20, 12));
         }},
        {"power",
         [](QPainter& p) {
             // drawArc takes sixteenths of a degree. The ring starts at 60 and runs 300 clockwise
             // to 120, leaving the top 60 degrees open for the stroke at x 12.
             p.drawArc(QRectF(4, 5, 16, 16), 60 * 16, -300 * 16);
             p.drawLine(QPointF(12, 3), QPointF(12, 12));
         }},
        {"slider.horizontal.3",
         [](QPainter& p) {
             const double knobs[] = {8, 16, 11};
             for (int row = 0; row < 3; ++row) {
                 // Rows at y 6, 12 and 18, with their filled knobs at x 8, 16 and 11.
                 const double y = 6 + 6 * row;
                 p.drawLine(QPointF(3, y), QPointF(21, y));
                 fill(p, circle(knobs[row], y, 2.6));
             }
         }},
        {"speaker.slash",
         [](QPainter& p) {
             QPainterPath speaker =
                 polyline({{3, 9}, {7, 9}, {12, 4.5}, {12, 19.5}, {7, 15}, {3, 15}});
             speaker.closeSubpath();
             fill(p, speaker);
             // One sound wave right of the speaker, from 40 degrees above the horizontal to 40
             // below.
             p.drawPath(arc(13, 12, 5.5, 40, -80));
             p.drawLine(QPointF(3, 3), QPointF(21, 21));
         }},
        {"square.and.arrow.down",
         [](QPainter& p) {
             p.drawPath(tray());
             p.drawLine(QPointF(12, 3), QPointF(12, 15));
             // Heading 270 points down, with the tip at the shaft's lower end.
             p.drawPath(arrowhead({12, 15}, 270));
         }},
        {"square.and.arrow.down.fill",
         [](QPainter& p) {
             fill(p, roundedRect({4, 10, 16, 11}, 2));
             // The arrow is cut out of the filled tray where the two overlap.
             p.save();
             // Clear makes every covered pixel transparent. The 4-unit pen clears 1 unit on each
             // side of the 2-unit arrow that is drawn again after restore().
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             QPen cut = p.pen();
             cut.setWidthF(4);
             p.setPen(cut);
             p.drawLine(QPointF(12, 3), QPointF(12, 15));
             p.drawPath(arrowhead({12, 15}, 270));
             // restore() brings back the normal composition mode and the 2-unit pen before the
             // arrow itself is stroked.
             p.restore();
             p.drawLine(QPointF(12, 3), QPointF(12, 15));
             p.drawPath(arrowhead({12, 15}, 270));
         }},
        {"square.and.arrow.up",
         [](QPainter& p) {
             p.drawPath(tray());
             p.drawLine(QPointF(12, 16), QPointF(12, 3));
             p.drawPath(arrowhead({12, 3}, 90));
         }},
        {"stop.circle",
         [](QPainter& p) {
             p.drawPath(circle(12, 12, 10));
             fill(p, roundedRect({8.5, 8.5, 7, 7}, 1));
         }},
        {"stop.fill",
         [](QPainter& p) {
             fill(p, roundedRect({4.5, 4.5, 15, 15}, 2.5));
         }},
        {"sum",
         [](QPainter& p) {
             p.drawPath(
                 polyline({{18, 6}, {18, 4}, {6, 4}, {13, 12}, {6, 20}, {18, 20}, {18, 18}}));
         }},
        {"wand.and.stars",
         [](QPainter& p) {
             // A 2.6-unit pen for the wand only; save() and restore() keep it away from the stars,
             // which are filled.
             QPen wand = p.pen();
             wand.setWidthF(2.6);
             p.save();
             p.setPen(wand);
             p.drawLine(QPointF(3.5, 20.5), QPointF(15, 9));
             p.restore();
             // Three sparkles, a four-pointed star each.
             const struct { double x, y, r; } stars[] = {{18, 5, 3}, {9, 5, 2}, {19.5, 14, 2}};
             for (const auto& star : stars) {
                 // The eight points alternate between tips at distance r and inner corners at 0.3
                 // r on the diagonals. For the star at (18, 5) with r 3, the top tip is (18, 2)
                 // and the next corner is (18.9, 4.1).
                 QPainterPath path = polyline({{star.x, star.y - star.r},
                                               {star.x + star.r * 0.3, star.y - star.r * 0.3},
                                               {star.x + star.r, star.y},
                                               {star.x + star.r * 0.3, star.y + star.r * 0.3},
                                               {star.x, star.y + star.r},
                                               {star.x - star.r * 0.3, star.y + star.r * 0.3},
                                               {star.x - star.r, star.y},
                                               {star.x - star.r * 0.3, star.y - star.r * 0.3}});
                 path.closeSubpath();
                 fill(p, path);
             }
         }},
        {"waveform",
         [](QPainter& p) {
             const double heights[] = {4, 10, 16, 8, 13, 6, 3};
             for (int bar = 0; bar < 7; ++bar) {
                 // Seven bars from x 3 to 21, each centred on y 12. The tallest, 16 units, spans y
                 // 4 to 20.
                 const double x = 3 + 3 * bar;
                 p.drawLine(QPointF(x, 12 - heights[bar] / 2), QPointF(x, 12 + heights[bar] / 2));
             }
         }},
        {"waveform.path",
         [](QPainter& p) {
             // A tone burst: a sine whose swing grows to the middle and dies away.
             QPainterPath path;
             for (int step = 0; step <= 80; ++step) {
                 const double x = 2 + 20.0 * step / 80;
                 const double envelope = std::sin(M_PI * step / 80);
                 // There are 81 samples from x 2 to 22. The envelope is 0 at both ends and 1 in
                 // the middle, and the sine runs 3.5 cycles. At step 40 the envelope is 1 and the
                 // sine -1, so y is 20.5.
                 const double y = 12 - 8.5 * envelope * std::sin(2 * M_PI * 3.5 * step / 80);
                 if (step == 0)
                     path.moveTo(x, y);
                 else
                     path.lineTo(x, y);
             }
             p.drawPath(path);
         }},
    };
    return table;
}

class SymbolEngine final : public QIconEngine {
public:
    SymbolEngine(Drawing drawing, QColor colour) : drawing_(std::move(drawing)), colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Renders at device pixels, the logical size times the device's pixel ratio, and lets
        // drawImage scale the image into rect. Without a device the ratio is 1.
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(rect, render(rect.size() * ratio, mode));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return QPixmap::fromImage(render(size, mode));
    }

    // Qt asks for a copy when an icon detaches; the copy holds the same drawing and colour.
    QIconEngine* clone() const override { return new SymbolEngine(drawing_, colour_); }

private:
    // Drawn into an image of its own, so a symbol that cuts a shape out of a filled one clears
    // only its own pixels.
    QImage render(const QSize& size, QIcon::Mode mode) const {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // An empty size returns the transparent image before any painter is opened on it.
        if (size.isEmpty()) return image;
        // Drawn opaque, then faded as a whole, so strokes that cross do not darken each other.
        QColor opaque = colour_;
        opaque.setAlpha(255);
        // The disabled mode multiplies the colour's own alpha by a third; for example, alpha 0.9
        // becomes 0.3.
        const double opacity = colour_.alphaF() * (mode == QIcon::Disabled ? 1.0 / 3 : 1.0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The symbol keeps its square shape: it is scaled by the shorter side and centred along
        // the longer one. For example, a 32 x 24 image gets a 24-pixel square offset 4 pixels to
        // the right.
        const double side = std::min(size.width(), size.height());
        painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
        painter.scale(side / kGrid, side / kGrid);
        QPen pen(opaque, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        drawing_(painter);
        if (opacity < 1) {
            painter.resetTransform();
            // DestinationIn scales every pixel's alpha by the fill's alpha, so the whole image
            // fades at once. The transform is reset first so the fill covers every pixel.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(image.rect(), QColor(0, 0, 0, qRound(opacity * 255)));
        }
        return image;
    }

    Drawing drawing_;
    QColor colour_;
};

} // namespace

const QStringList& symbolNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const auto& [name, drawing] : drawings()) list << name;
        return list;
    }();
    return names;
}

QIcon symbolIcon(const QString& name, const QColor& colour) {
    const auto found = drawings().find(name);
    if (found == drawings().end()) return {};
    return QIcon(new SymbolEngine(found->second, colour));
}

} // namespace kovix::view
