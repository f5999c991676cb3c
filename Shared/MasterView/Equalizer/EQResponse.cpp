/*
 * Implements the plot arithmetic by handing band design to dsp::designBand and mapping values onto
 * a rectangle with a logarithmic frequency axis and a linear gain axis. designOf is shared by
 * response and responseTable, so a single curve and the table's curves come from the same design.
 */
#include "EQResponse.h"

#include "BandDesign.h"

#include <algorithm>
#include <cmath>

namespace kovix::view::eq {

namespace {

// The engine's design of the band; a disabled band has no sections.
dsp::BandDesign designOf(const models::EQBand& band, double sampleRate) {
    if (!band.enabled) {
        dsp::BandDesign none;
        none.count = 0;
        return none;
    }
    // Sections are clamped to 0 through dsp::kMaxCutSections before narrowing, so an out-of-range
    // count never reaches the design.
    const auto sections =
        static_cast<int32_t>(std::clamp<std::int64_t>(band.sections, 0, dsp::kMaxCutSections));
    // The cast expects models::code to number kinds in the order of dsp::FilterKind.
    return dsp::designBand(static_cast<dsp::FilterKind>(models::code(band.kind)), sections,
                           band.frequency, band.gain, band.q, sampleRate);
}

} // namespace

double response(const models::EQBand& band, double frequency, double sampleRate) {
    return designOf(band, sampleRate).plotMagnitudeDb(frequency, sampleRate);
}

double markerGain(const models::EQBand& band) {
    switch (band.kind) {
        case models::FilterKind::bell:
            return band.gain;
        case models::FilterKind::notch:
            return -kGainRange;
        case models::FilterKind::highPass:
        case models::FilterKind::lowPass:
            // -3.0103 dB is 10·log10(0.5), the half-power level at a cut's corner.
            return -3.0103;
    }
    // Reached only for a kind outside the listed values.
    return band.gain;
}

double pointerFrequency(double frequency, double sampleRate) {
    // At 44.1 kHz 0.49 gives 21609, so 20000 wins; at 32 kHz the limit is 15680; the max keeps it
    // at least 20.
    const double highest =
        std::max(kLowestFrequency, std::min(kHighestFrequency, 0.49 * sampleRate));
    return std::clamp(frequency, kLowestFrequency, highest);
}

// Margins: 34 left, 18 right, 18 top and 20 bottom; the floor of 1 keeps the inverse mappings from
// dividing by zero.
PlotGeometry::PlotGeometry(double viewWidth, double viewHeight)
    : left(34),
      top(18),
      width(std::max(1.0, viewWidth - 52)),
      height(std::max(1.0, viewHeight - 38)) {}

double PlotGeometry::xPosition(double frequency) const noexcept {
    const double f = std::clamp(frequency, kLowestFrequency, kHighestFrequency);
    // The axis spans three decades: 20 Hz maps to left, 200 Hz to a third of the width, 20 kHz to
    // right.
    return left + std::log10(f / kLowestFrequency) / 3 * width;
}

double PlotGeometry::yPosition(double gain) const noexcept {
    // +18 dB maps to top, 0 dB to the middle, -18 dB to the bottom.
    return top +
           (kGainRange - std::clamp(gain, -kGainRange, kGainRange)) / (2 * kGainRange) * height;
}

double PlotGeometry::frequencyAt(double x) const noexcept {
    // Not clamped: x at the middle gives 20·√1000 ≈ 632 Hz, and x outside the rectangle leaves 20
    // Hz to 20 kHz.
    return kLowestFrequency * std::pow(1000.0, (x - left) / width);
}

double PlotGeometry::gainAt(double y) const noexcept {
    return kGainRange - (y - top) / height * (2 * kGainRange);
}

bool PlotGeometry::contains(double x, double y) const noexcept {
    return left <= x && x < right() && top <= y && y < bottom();
}

const std::array<double, kCurvePoints>& curveFrequencies() {
    // Filled once on first use: index 0 is 20 Hz, 128 about 632 Hz, 256 is 20 kHz.
    static const std::array<double, kCurvePoints> frequencies = [] {
        std::array<double, kCurvePoints> f{};
        for (int i = 0; i < kCurvePoints; ++i)
            f[i] = kLowestFrequency * std::pow(1000.0, i / double(kCurvePoints - 1));
        return f;
    }();
    return frequencies;
}

ResponseTable responseTable(const std::vector<models::EQBand>& bands, double sampleRate) {
    ResponseTable table;
    table.bands.resize(bands.size());
    const auto& frequencies = curveFrequencies();
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const dsp::BandDesign design = designOf(bands[b], sampleRate);
        for (int i = 0; i < kCurvePoints; ++i) {
            table.bands[b][i] = design.plotMagnitudeDb(frequencies[i], sampleRate);
            // Adding dB values gives the dB of the product of the magnitudes, the cascade's
            // response; sum starts at zero.
            table.sum[i] += table.bands[b][i];
        }
    }
    return table;
}

} // namespace kovix::view::eq
