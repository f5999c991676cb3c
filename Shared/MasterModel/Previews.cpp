// Playback as far as it exists without previews: the plug-in's host plays, so stopping only
// resets the playing state and the readouts. The song and stem previews of the application
// attach to the seams below.
#include "MasterModel.h"

namespace kovix::workflow {

void MasterModel::stop() {
    ++playbackRequest_; // a preview build under way is dropped when it arrives
    write(startingPlayback_, false, &MasterModel::startingPlaybackChanged);
    playWhenPrepared_ = false;
    stopPreviews();
    write(playing_, QString(), &MasterModel::playingChanged);
    write(paused_, false, &MasterModel::pausedChanged);
    position_ = 0;
    setStatus(QStringLiteral("Wiedergabe gestoppt."));
    resetReadouts();
}

void MasterModel::resetReadouts() {
    readout_.update(-180, 0, 0, duration_, -180, -180);
    sumReadout_.update(-180, 0, 0, duration_, -180, -180);
}

// ---- Seams of the previews: without a preview there is nothing to update, stop, drop or poll.

void MasterModel::updatePreview() {}
void MasterModel::stopPreviews() {}
void MasterModel::dropStemPreview() {}
std::optional<double> MasterModel::previewSampleRate() const {
    return std::nullopt;
}
void MasterModel::pollStereoPreview() {}
void MasterModel::pollStemPreview() {}

} // namespace kovix::workflow
