// The model's side of the edit history: undo and redo from the transport bar, and putting a
// restored session into place.
#include "MasterModel.h"
#include "StemIDs.h"

namespace kovix::workflow {

namespace {

const QString restoredStatus = QStringLiteral("Bearbeitung wiederhergestellt.");

} // namespace

void MasterModel::undo() {
    if (history_.undo()) setStatus(restoredStatus);
}

void MasterModel::redo() {
    if (history_.redo()) setStatus(restoredStatus);
}

// Another mode or other stems leave nothing for the playback and the stem selection to follow.
void MasterModel::restoreHistory(models::Session restored) {
    if (restored.mode != session_.mode || stemIDs(restored) != stemIDs(session_)) {
        stop();
        dropStemPreview();
        setSelectedStemID(std::nullopt);
    }
    setSession(std::move(restored));
    changed();
}

} // namespace kovix::workflow
