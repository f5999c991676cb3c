// The EQ plot's arithmetic, free of any UI toolkit: the response of a band as the engine designs
// it, the height of a band's point, the plot rectangle with both axes and their inverse, and the
// 257 frequencies at which curves are drawn. The plot, the band inspector and the tests use only
// this. Pure functions; any thread.
#pragma once

#include "EQBand.h"

#include <array>
#include <vector>

namespace kovix::view::eq {

// The plot's fixed height, and its axes: 20 Hz ... 20 kHz, -18 ... +18 dB.
inline constexpr double kPlotHeight = 280;
inline constexpr double kLowestFrequency = 20, kHighestFrequency = 20000;
inline constexpr double kGainRange = 18;

// Magnitude of one band at frequency f in dB, designed and evaluated exactly as the engine runs
// it at this sample rate; 0 for a disabled band, at least -200 dB per section.
double response(const models::EQBand& band, double frequency, double sampleRate);

// The gain at which a band's point sits: a bell's gain, a notch on the bottom edge, a cut at the
// -3.0103 dB of its corner.
double markerGain(const models::EQBand& band);

// The highest frequency a pointer or the frequency slider may set: 20 kHz, or 0.49 of the rate
// (where the engine's design stops) when that is lower. Never below 20 Hz.
double pointerFrequency(double frequency, double sampleRate);

// The plot rectangle inside a plot view of width x height, and the mapping between band values
// and positions in the view's coordinates (origin top left, y down).
struct PlotGeometry {
    double left, top, width, height;

    PlotGeometry(double viewWidth, double viewHeight);

    double right() const noexcept { return left + width; }
    double bottom() const noexcept { return top + height; }

    // Frequency and gain are clamped to the axes first.
    double xPosition(double frequency) const noexcept;
    double yPosition(double gain) const noexcept;
    // The inverse, for a position inside the rectangle.
    double frequencyAt(double x) const noexcept;
    double gainAt(double y) const noexcept;
    // Left and top edges inside, right and bottom edges outside.
    bool contains(double x, double y) const noexcept;
};

// The curves' frequencies: 20 x 1000^(i / 256), evenly spaced on the axis.
inline constexpr int kCurvePoints = 257;
const std::array<double, kCurvePoints>& curveFrequencies();

// Every band's response at every curve frequency, and their sum.
struct ResponseTable {
    std::vector<std::array<double, kCurvePoints>> bands;
    std::array<double, kCurvePoints> sum{};
};
ResponseTable responseTable(const std::vector<models::EQBand>& bands, double sampleRate);

} // namespace kovix::view::eq
