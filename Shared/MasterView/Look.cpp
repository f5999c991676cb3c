#include "Look.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace kovix::view {
namespace {

QColor whiteAt(double opacity) {
    return QColor::fromRgbF(1, 1, 1, opacity);
}

// Surfaces of controls sit a little lighter than the window so they read as raised; text fields
// a little darker, so they read as sunk.
const QColor& controlSurface() {
    static const QColor colour = QColor::fromRgbF(0.14, 0.17, 0.22);
    return colour;
}
const QColor& fieldSurface() {
    static const QColor colour = QColor::fromRgbF(0.045, 0.055, 0.075);
    return colour;
}

QPalette darkPalette() {
    QPalette palette;
    const QColor& surface = controlSurface();
    palette.setColor(QPalette::Window, windowBackground());
    palette.setColor(QPalette::WindowText, primaryText());
    palette.setColor(QPalette::Base, fieldSurface());
    palette.setColor(QPalette::AlternateBase, windowBackground());
    palette.setColor(QPalette::Text, primaryText());
    palette.setColor(QPalette::PlaceholderText, tertiaryText());
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, primaryText());
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, primaryText());
    palette.setColor(QPalette::Highlight, accent());
    palette.setColor(QPalette::HighlightedText, windowBackground());
    palette.setColor(QPalette::Link, accent());
    palette.setColor(QPalette::LinkVisited, accent().darker(130));
    // Fusion draws bevels, grooves and outlines from these.
    palette.setColor(QPalette::Light, surface.lighter(160));
    palette.setColor(QPalette::Midlight, surface.lighter(125));
    palette.setColor(QPalette::Mid, surface.darker(130));
    palette.setColor(QPalette::Dark, surface.darker(170));
    palette.setColor(QPalette::Shadow, Qt::black);

    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, tertiaryText());
    palette.setColor(QPalette::Disabled, QPalette::Highlight, idleGray());
    return palette;
}

} // namespace

const QColor& accent() {
    static const QColor colour = QColor::fromRgbF(0.30, 0.81, 0.73);
    return colour;
}

const QColor& panel() {
    static const QColor colour = QColor::fromRgbF(0.105, 0.13, 0.17);
    return colour;
}

const QColor& windowBackground() {
    static const QColor colour = QColor::fromRgbF(0.065, 0.08, 0.105);
    return colour;
}

const QColor& primaryText() {
    static const QColor colour = whiteAt(0.92);
    return colour;
}

const QColor& secondaryText() {
    static const QColor colour = whiteAt(0.55);
    return colour;
}

const QColor& tertiaryText() {
    static const QColor colour = whiteAt(0.30);
    return colour;
}

const QColor& warningOrange() {
    static const QColor colour(255, 159, 10);
    return colour;
}

const QColor& idleGray() {
    static const QColor colour(142, 142, 147);
    return colour;
}

QFont fontOfSize(const QString& family, int size) {
    QFont font(family);
    // Sizes are in the unit of the views' frames (a 180-point meter is 180 logical pixels), so
    // text keeps its proportion to the frames it sits in; Qt's points are 4/3 larger at 96 dpi
    // and would overflow them.
    font.setPixelSize(size);
    return font;
}

void setCaptionStyle(QLabel& label) {
    label.setFont(fontOfSize(QStringLiteral("DejaVu Sans"), 10));
    // At 10 pixels the dots of a capital umlaut (Ü) sit one pixel above the font's rounded
    // ascent, where the label would clip them.
    label.setContentsMargins(0, 1, 0, 0);
}

QFont clockFont() {
    QFont font = fontOfSize(QStringLiteral("DejaVu Sans Mono"), 12);
    font.setStyleHint(QFont::Monospace);
    return font;
}

void setTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    widget.setPalette(palette);
}

void installDarkLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("DejaVu Sans")});
    QApplication::setFont(font);
}

} // namespace kovix::view
