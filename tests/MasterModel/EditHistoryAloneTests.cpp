// The edit history without a model, on virtual time: its owner writes a plain session and counts
// the flag writes it would publish. What only the history decides is checked here: when the
// flags are written, which writes are no steps, and that its end leaves nothing scheduled.
#include "EditHistory.h"
#include "ManualMainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace kovix::workflow::test {
namespace {

using namespace std::chrono_literals;

models::Profile measured(double rms) {
    models::Profile profile;
    profile.name = "Song.wav";
    profile.rms = rms;
    profile.seconds = 180;
    return profile;
}

struct HistoryFixture {
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    models::Session session;
    int canUndoWrites = 0;
    int canRedoWrites = 0;
    std::vector<models::Session> restored;
    EditHistory history{session,
                        loop,
                        {.canUndoWritten = [this] { ++canUndoWrites; },
                         .canRedoWritten = [this] { ++canRedoWrites; },
                         .restore =
                             [this](models::Session step) {
                                 restored.push_back(step);
                                 write(std::move(step));
                             }}};

    // A write as the model makes it: the session, then the hook.
    void write(models::Session edited) {
        session = std::move(edited);
        history.sessionWritten();
    }
    void edit(const std::function<void(models::Session&)>& change) {
        models::Session edited = session;
        change(edited);
        write(std::move(edited));
    }
    void setInput(float input) {
        edit([&](models::Session& s) { s.settings.input = input; });
    }
};

TEST(EditHistoryAlone, BurstIsOneStepAndTheFlagsAreWrittenOnlyWhereTheyMayChange) {
    HistoryFixture f;
    for (int i = 1; i <= 20; ++i) { // 0.1 s apart for two seconds
        f.setInput(static_cast<float>(i));
        f.loop->advance(100ms);
    }
    EXPECT_TRUE(f.history.canUndo());
    EXPECT_EQ(f.canUndoWrites, 1); // the first write only; redo was already impossible
    EXPECT_EQ(f.canRedoWrites, 0);
    f.loop->advance(299ms);
    EXPECT_EQ(f.canUndoWrites, 1);
    f.loop->advance(1ms); // 0.4 s after the last write: the commit writes both flags
    EXPECT_EQ(f.canUndoWrites, 2);
    EXPECT_EQ(f.canRedoWrites, 1);

    ASSERT_TRUE(f.history.undo());
    ASSERT_EQ(f.restored.size(), 1u);
    EXPECT_EQ(f.restored.back().settings.input, 0);
    EXPECT_FALSE(f.history.canUndo());
    EXPECT_TRUE(f.history.canRedo());
    EXPECT_FALSE(f.history.undo()); // one step only

    // The restore's own write is no edit: nothing is scheduled, the redo step stays.
    const int flagWrites = f.canUndoWrites + f.canRedoWrites;
    f.loop->advance(1s);
    EXPECT_EQ(f.canUndoWrites + f.canRedoWrites, flagWrites);
    ASSERT_TRUE(f.history.redo());
    EXPECT_EQ(f.session.settings.input, 20);
}

TEST(EditHistoryAlone, KeepsTheLatestHundredSteps) {
    HistoryFixture f;
    for (int i = 1; i <= 101; ++i) {
        f.setInput(static_cast<float>(i));
        f.history.commit();
    }
    while (f.history.undo()) {
    }
    ASSERT_EQ(f.restored.size(), 100u);
    EXPECT_EQ(f.restored.front().settings.input, 100);
    EXPECT_EQ(f.restored.back().settings.input, 1); // the step back to 0 was dropped
}

TEST(EditHistoryAlone, RestoredStepsKeepTheCurrentMeasurements) {
    HistoryFixture f;
    f.setInput(1);
    f.history.commit();
    f.edit([](models::Session& s) {
        s.song = measured(-20);
        s.reference = measured(-12);
    });
    f.history.commit();
    f.edit([](models::Session& s) { s.mode = models::Mode::stems; });
    f.history.commit();

    ASSERT_TRUE(f.history.undo()); // back to stereo mode
    EXPECT_EQ(f.restored.back().mode, models::Mode::stereo);
    EXPECT_FALSE(f.restored.back().song); // a song of the other mode does not fit
    EXPECT_EQ(f.restored.back().reference, measured(-12));

    f.setInput(2);
    f.history.commit();
    f.edit([](models::Session& s) { s.song = measured(-18); });
    f.history.commit();
    const models::Session measuredAgain = f.session;
    ASSERT_TRUE(f.history.undo()); // the measurement alone: nothing visible changes
    EXPECT_EQ(f.session, measuredAgain);
    ASSERT_TRUE(f.history.undo()); // back to input 1, unmeasured when it was stored
    EXPECT_EQ(f.restored.back().settings.input, 1);
    EXPECT_EQ(f.restored.back().song, measured(-18));
    EXPECT_EQ(f.restored.back().reference, measured(-12));
}

TEST(EditHistoryAlone, AdoptedWritesAreNoStepsAndStartingOverForgetsEverything) {
    HistoryFixture f;
    f.setInput(1);
    f.history.commit();
    f.setInput(2); // pending
    f.history.adopt([&] { f.setInput(5); });
    f.loop->advance(1s); // the pending commit finds the adopted base
    EXPECT_TRUE(f.history.undo());
    EXPECT_EQ(f.session.settings.input, 0);
    EXPECT_FALSE(f.history.undo());

    f.setInput(3);
    f.history.commit();
    f.setInput(4); // pending
    const int canUndoWrites = f.canUndoWrites;
    const int canRedoWrites = f.canRedoWrites;
    f.history.startOver([&] { f.setInput(7); });
    EXPECT_EQ(f.canUndoWrites, canUndoWrites + 1);
    EXPECT_EQ(f.canRedoWrites, canRedoWrites + 1);
    EXPECT_FALSE(f.history.canUndo());
    EXPECT_FALSE(f.history.canRedo());
    f.loop->advance(1s); // the pending commit was dropped with the steps
    EXPECT_EQ(f.canUndoWrites, canUndoWrites + 1);
    EXPECT_FALSE(f.history.undo());
    EXPECT_EQ(f.session.settings.input, 7);
}

TEST(EditHistoryAlone, EndingTheHistoryCancelsItsCommit) {
    auto loop = std::make_shared<ManualMainLoop>();
    models::Session session;
    int flagWrites = 0;
    auto history =
        std::make_unique<EditHistory>(session, loop,
                                      EditHistory::Owner{.canUndoWritten = [&] { ++flagWrites; },
                                                         .canRedoWritten = [&] { ++flagWrites; },
                                                         .restore = [](models::Session) {}});
    session.settings.input = 1;
    history->sessionWritten();
    ASSERT_EQ(flagWrites, 1);
    history.reset();
    loop->advance(1s);
    EXPECT_EQ(flagWrites, 1);
}

} // namespace
} // namespace kovix::workflow::test
