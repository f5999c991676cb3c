#include "EditHistory.h"

namespace kovix::workflow {

namespace {

using namespace std::chrono_literals;

constexpr auto commitDelay = 400ms;
constexpr std::size_t maximumUndoSteps = 100;

} // namespace

EditHistory::EditHistory(const models::Session& session,
                         std::shared_ptr<platform::MainThreadScheduler> scheduler, Owner owner)
    : session_(session),
      scheduler_(std::move(scheduler)),
      owner_(std::move(owner)),
      base_(session) {}

// The scheduled commit holds the history by address.
EditHistory::~EditHistory() {
    cancelCommit();
}

void EditHistory::sessionWritten() {
    if (adopting_ || session_ == base_) return;
    if (!canUndo_) writeCanUndo(true);
    if (canRedo_) writeCanRedo(false);
    redoStack_.clear();
    cancelCommit();
    scheduledCommit_ = scheduler_->schedule(commitDelay, [this] { commit(); });
}

void EditHistory::commit() {
    cancelCommit();
    if (session_ != base_) {
        undoStack_.push_back(std::move(base_));
        if (undoStack_.size() > maximumUndoSteps) undoStack_.pop_front();
        redoStack_.clear();
        base_ = session_;
    }
    publishFlags();
}

bool EditHistory::undo() {
    commit(); // a pending edit becomes its own step first
    return restoreLast(undoStack_, redoStack_);
}

bool EditHistory::redo() {
    // Nothing to commit: a pending edit has already emptied the redo stack.
    return restoreLast(redoStack_, undoStack_);
}

void EditHistory::adopt(const std::function<void()>& writes) {
    adopting_ = true;
    writes();
    base_ = session_;
    adopting_ = false;
}

void EditHistory::startOver(const std::function<void()>& writes) {
    adopt(writes);
    undoStack_.clear();
    redoStack_.clear();
    cancelCommit();
    publishFlags();
}

// Measurements are never restored: they describe the audio, not the edit. A song measured in
// another mode does not fit the restored one.
bool EditHistory::restoreLast(std::deque<models::Session>& steps,
                              std::deque<models::Session>& current) {
    if (steps.empty()) return false;
    models::Session restored = std::move(steps.back());
    steps.pop_back();
    current.push_back(session_);
    if (restored.mode != session_.mode)
        restored.song.reset();
    else
        restored.song = session_.song;
    restored.reference = session_.reference;
    adopt([&] { owner_.restore(std::move(restored)); });
    publishFlags();
    return true;
}

void EditHistory::cancelCommit() {
    if (scheduledCommit_) scheduledCommit_->cancel();
    scheduledCommit_.reset();
}

void EditHistory::publishFlags() {
    writeCanUndo(!undoStack_.empty());
    writeCanRedo(!redoStack_.empty());
}

void EditHistory::writeCanUndo(bool value) {
    canUndo_ = value;
    owner_.canUndoWritten();
}

void EditHistory::writeCanRedo(bool value) {
    canRedo_ = value;
    owner_.canRedoWritten();
}

} // namespace kovix::workflow
