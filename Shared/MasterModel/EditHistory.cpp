// Undo and redo of the whole session: a burst of writes becomes one step 0.4 s after its last
// write, at most 100 steps are kept, and a restored step keeps the current measurements.
#include "MasterModel.h"
#include "StemIDs.h"

#include <QPointer>

#include <algorithm>

namespace kovix::workflow {

namespace {

using namespace std::chrono_literals;

constexpr auto commitDelay = 400ms;
constexpr std::size_t maximumUndoSteps = 100;

} // namespace

void MasterModel::queueHistory() {
    if (!historyReady_ || restoring_) return;
    if (session_ == historyBase_) return;
    if (!canUndo_) write(canUndo_, true, &MasterModel::canUndoChanged);
    if (canRedo_) write(canRedo_, false, &MasterModel::canRedoChanged);
    redoStack_.clear();
    if (historyWork_) historyWork_->cancel();
    historyWork_ = loop_->schedule(commitDelay, [model = QPointer(this)] {
        if (model) model->commitHistory();
    });
}

void MasterModel::commitHistory() {
    if (historyWork_) historyWork_->cancel();
    historyWork_.reset();
    if (session_ != historyBase_) {
        undoStack_.push_back(std::move(historyBase_));
        if (undoStack_.size() > maximumUndoSteps) undoStack_.pop_front();
        redoStack_.clear();
        historyBase_ = session_;
    }
    publishHistoryFlags();
}

void MasterModel::publishHistoryFlags() {
    write(canUndo_, !undoStack_.empty(), &MasterModel::canUndoChanged);
    write(canRedo_, !redoStack_.empty(), &MasterModel::canRedoChanged);
}

void MasterModel::undo() {
    commitHistory(); // a pending edit becomes its own step first
    if (undoStack_.empty()) return;
    models::Session restored = std::move(undoStack_.back());
    undoStack_.pop_back();
    redoStack_.push_back(session_);
    restoreHistory(restored);
}

void MasterModel::redo() {
    // Nothing to commit: a pending edit has already emptied the redo stack.
    if (redoStack_.empty()) return;
    models::Session restored = std::move(redoStack_.back());
    redoStack_.pop_back();
    undoStack_.push_back(session_);
    restoreHistory(restored);
}

void MasterModel::restoreHistory(const models::Session& step) {
    writeRestoring([&] {
        // Measurements are never restored: they describe the audio, not the edit.
        models::Session restored = step;
        restored.song = session_.song;
        restored.reference = session_.reference;
        const bool modeChanges = step.mode != session_.mode;
        if (modeChanges) restored.song.reset();
        if (modeChanges || stemIDs(step) != stemIDs(session_)) {
            stop();
            dropStemPreview();
            setSelectedStemID(std::nullopt);
        }
        setSession(std::move(restored));
        changed();
        historyBase_ = session_;
    });
    publishHistoryFlags();
    setStatus(QStringLiteral("Bearbeitung wiederhergestellt."));
}

} // namespace kovix::workflow
