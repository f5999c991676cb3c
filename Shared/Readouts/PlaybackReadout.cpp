/*
 * Turns raw meter values into a Snapshot rounded to display precision, and publishes only when the
 * rounded result differs from the stored one. The signal therefore fires only for changes a view
 * would show.
 */
#include "PlaybackReadout.h"

#include "DisplayPrecision.h"

#include <cmath>
#include <utility>

namespace kovix::readouts {

PlaybackReadout::PlaybackReadout(QObject* parent) : QObject(parent) {}

void PlaybackReadout::update(float peak, float reduction, double position, double duration,
                             float rms, float lufs, float truePeak, float correlation,
                             std::vector<float> dynamicEQ,
                             std::optional<std::vector<float>> spectrum) {
    Snapshot candidate;
    candidate.peak = roundedToTenth(peak);
    candidate.reduction = roundedToTenth(reduction);
    // Whole seconds: 12.9 s becomes 12, so playback changes the time only once a second.
    candidate.position = std::floor(position);
    candidate.duration = std::floor(duration);
    candidate.rms = roundedToTenth(rms);
    candidate.lufs = roundedToTenth(lufs);
    candidate.truePeak = roundedToHundredth(truePeak);
    candidate.correlation = roundedToHundredth(correlation);
    for (float& reductionDb : dynamicEQ) reductionDb = roundedToTenth(reductionDb);
    candidate.dynamicEQ = std::move(dynamicEQ);
    // Without a spectrum, the candidate keeps the default 64 bins of -100, not the previous
    // spectrum. An update without one after an update with one therefore counts as a change.
    if (spectrum) candidate.spectrum = std::move(*spectrum);

    // Skips both the store and the signal when nothing visible changed.
    if (candidate == snapshot_) return;
    snapshot_ = std::move(candidate);
    emit snapshotChanged();
}

} // namespace kovix::readouts
