// Undo and redo of a whole session: a burst of writes becomes one step 0.4 s after its last
// write, at most 100 undo steps are kept, a restored step keeps the current measurements, and
// writes adopted from outside (the host's state, an import, an opened project) are no steps.
//
// The history follows the session it is given, which its owner writes, reports through
// sessionWritten() and keeps alive longer than the history. A step is a full copy of the
// session, not a list of operations.
//
// Threads: main thread only. The scheduled commit runs on the scheduler's main thread, so never
// inside another call; ending the history cancels it.
#pragma once

#include "MainThreadScheduler.h"
#include "Session.h"

#include <deque>
#include <functional>
#include <memory>

namespace kovix::workflow {

class EditHistory {
public:
    struct Owner {
        // Sent on every write of the flag, also when the value is equal.
        std::function<void()> canUndoWritten;
        std::function<void()> canRedoWritten;
        // Puts the given session into place; the history ignores the writes this makes.
        std::function<void(models::Session restored)> restore;
    };

    // The session as it is now is the base: nothing before it is a step.
    EditHistory(const models::Session& session,
                std::shared_ptr<platform::MainThreadScheduler> scheduler, Owner owner);
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // An undo step exists or an edit is pending.
    bool canUndo() const noexcept { return canUndo_; }
    bool canRedo() const noexcept { return canRedo_; }

    // After every write of the session: a write that leaves the base schedules the commit,
    // and each further write pushes it back.
    void sessionWritten();
    // Pending edits become their own undo step now, not joined with the edits that follow.
    void commit();
    // Commits pending edits first, then restores the step before; false when there is none.
    bool undo();
    // Restores the step last undone; false when there is none.
    bool redo();
    // Runs writes that are no step of their own; the session they leave is the new base.
    void adopt(const std::function<void()>& writes);
    // The same for a newly opened document, which drops every step and a pending commit.
    void startOver(const std::function<void()>& writes);

private:
    // Restores the last of `steps` and keeps the session it replaces on `current`.
    bool restoreLast(std::deque<models::Session>& steps, std::deque<models::Session>& current);
    void cancelCommit();
    void publishFlags();
    void writeCanUndo(bool value);
    void writeCanRedo(bool value);

    const models::Session& session_;
    std::shared_ptr<platform::MainThreadScheduler> scheduler_;
    Owner owner_;
    bool canUndo_ = false;
    bool canRedo_ = false;
    std::deque<models::Session> undoStack_; // oldest first
    std::deque<models::Session> redoStack_; // most recently undone last
    models::Session base_;                  // the session as last committed
    bool adopting_ = false;                 // session writes are ignored while set
    std::shared_ptr<platform::ScheduledWork> scheduledCommit_;
};

} // namespace kovix::workflow
