/*
 * Shows one band's live dynamic reduction as a caption line. The constructor connects the
 * readout's snapshotChanged to showReading, so each snapshot rewrites only this label; setBand
 * switches the band shown and rewrites at once. showReading falls back to 0.0 for an index outside
 * the dynamicEQ values and only sets text that differs.
 */
#include "DynamicBandReadout.h"

#include "Look.h"
#include "PlaybackReadout.h"
#include "ReadoutText.h"
#include "Tooltips.h"

namespace kovix::view::eq {

DynamicBandReadout::DynamicBandReadout(const readouts::PlaybackReadout& readout, QWidget* parent)
    : QLabel(parent), readout_(readout) {
    setObjectName(QStringLiteral("dynamicReadout"));
    setCaptionStyle(*this);
    setTextColour(*this, secondaryText());
    setToolTip(QString::fromUtf8(tooltip::eq::kDynamicReadout));
    connect(&readout, &readouts::PlaybackReadout::snapshotChanged, this, &DynamicBandReadout::showReading);
    showReading();
}

void DynamicBandReadout::setBand(int band) {
    if (band == band_) return;
    band_ = band;
    showReading();
}

void DynamicBandReadout::showReading() {
    const auto& values = readout_.snapshot().dynamicEQ;
    // Example: band 5 with four values shown reads 0.0.
    const double value = band_ >= 0 && band_ < int(values.size()) ? double(values[band_]) : 0.0;
    const QString text =
        QStringLiteral("Dynamische Absenkung: ") + fixedDecimals(value, 1) + QStringLiteral(" dB");
    // Comparing first skips setText, and its repaint, when the rounded value is unchanged.
    if (text != this->text()) setText(text);
}

} // namespace kovix::view::eq
