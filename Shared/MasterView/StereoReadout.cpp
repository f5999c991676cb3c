/*
 * Rewrites one caption from the readout's correlation on each snapshotChanged. It shows the value
 * with two decimals and, below -0.2, adds a mono hint and switches to the warning colour.
 */
#include "StereoReadout.h"

#include "Look.h"
#include "PlaybackReadout.h"
#include "ReadoutText.h"
#include "Tooltips.h"

namespace kovix::view {
namespace {

// Below this correlation, parts of the mix may cancel when summed to mono.
constexpr float kMonoRiskCorrelation = -0.2f;

} // namespace

StereoReadout::StereoReadout(const readouts::PlaybackReadout& readout, QWidget* parent)
    : QLabel(parent), readout_(readout) {
    setCaptionStyle(*this);
    setToolTip(QString::fromUtf8(tooltip::meters::kStereoCorrelation));
    connect(&readout_, &readouts::PlaybackReadout::snapshotChanged, this, &StereoReadout::refresh);
    refresh();
}

void StereoReadout::refresh() {
    const float correlation = readout_.snapshot().correlation;
    // The test is strictly below: -0.2 itself stays neutral while -0.21 warns, and NaN compares
    // false, so it never warns.
    const bool monoRisk = correlation < kMonoRiskCorrelation;
    QString text = QStringLiteral("Stereo-Korrelation: ") + fixedDecimals(correlation, 2);
    if (monoRisk) text += QStringLiteral(" · In Mono prüfen");
    setText(text);
    setTextColour(*this, monoRisk ? warningOrange() : secondaryText());
}

} // namespace kovix::view
