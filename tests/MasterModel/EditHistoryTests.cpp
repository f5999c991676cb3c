// The edit history on virtual time: a step is committed 0.4 s after the last write of a burst,
// at most 100 steps are kept, and undo or redo restores the document but never the
// measurements.
#include "ModelTestSupport.h"

#include <QSignalSpy>

namespace kovix::workflow::test {
namespace {

// One settings edit as the sound card makes it: the field, then the change step.
void setInput(MasterModel& model, float input) {
    models::Settings settings = model.editSettings();
    settings.input = input;
    model.setEditSettings(settings);
    model.changed();
}

// Undoes until nothing is left; returns the input values seen after each undo.
std::vector<float> undoAll(MasterModel& model) {
    std::vector<float> inputs;
    while (model.canUndo()) {
        model.undo();
        inputs.push_back(model.session().settings.input);
    }
    return inputs;
}

TEST(EditHistory, BurstIsOneStepCommittedAfterTheLastWrite) {
    AppFixture f;
    QSignalSpy canUndo(f.model.get(), &MasterModel::canUndoChanged);
    for (int i = 1; i <= 20; ++i) { // 0.1 s apart for two seconds
        setInput(*f.model, static_cast<float>(i) / 4);
        f.advance(100ms);
    }
    EXPECT_TRUE(f.model->canUndo()); // pending
    EXPECT_EQ(canUndo.count(), 1);   // set once, not at every write
    f.advance(299ms);
    EXPECT_EQ(canUndo.count(), 1); // not committed yet: 0.399 s after the last write
    f.advance(1ms);
    EXPECT_EQ(canUndo.count(), 2); // the commit writes the flag
    EXPECT_EQ(undoAll(*f.model), std::vector<float>{0});
    EXPECT_TRUE(f.model->canRedo());
    f.model->redo();
    EXPECT_EQ(f.model->session().settings.input, 5);
    EXPECT_EQ(f.model->status(), "Bearbeitung wiederhergestellt.");
}

TEST(EditHistory, EditsHalfASecondApartAreTwoSteps) {
    AppFixture f;
    setInput(*f.model, 1);
    f.advance(500ms);
    setInput(*f.model, 2);
    f.advance(500ms);
    EXPECT_EQ(undoAll(*f.model), (std::vector<float>{1, 0}));
}

TEST(EditHistory, KeepsTheLatestHundredSteps) {
    AppFixture f;
    for (int i = 1; i <= 101; ++i) {
        setInput(*f.model, static_cast<float>(i) / 8);
        f.advance(400ms);
    }
    const std::vector<float> inputs = undoAll(*f.model);
    ASSERT_EQ(inputs.size(), 100u);
    EXPECT_EQ(inputs.front(), 100.0f / 8);
    EXPECT_EQ(inputs.back(), 1.0f / 8); // the step back to 0 was dropped
}

TEST(EditHistory, UndoWhileAnEditIsPendingCommitsAndUndoesIt) {
    AppFixture f;
    setInput(*f.model, 1);
    f.advance(1s);
    setInput(*f.model, 2);
    f.advance(100ms);
    f.model->undo();
    EXPECT_EQ(f.model->session().settings.input, 1);
    f.advance(1s); // the cancelled commit never runs
    EXPECT_TRUE(f.model->canRedo());
    f.model->redo();
    EXPECT_EQ(f.model->session().settings.input, 2);
    EXPECT_EQ(undoAll(*f.model), (std::vector<float>{1, 0}));
}

TEST(EditHistory, RevertWithinTheDelayLeavesNoStep) {
    AppFixture f;
    setInput(*f.model, 1);
    f.advance(1s);
    f.model->undo();
    ASSERT_TRUE(f.model->canRedo());

    setInput(*f.model, 3);
    EXPECT_FALSE(f.model->canRedo()); // the first write empties the redo stack
    setInput(*f.model, 0);            // back to the base by hand
    EXPECT_TRUE(f.model->canUndo());
    f.advance(400ms);
    EXPECT_FALSE(f.model->canUndo());
    EXPECT_FALSE(f.model->canRedo());
    f.model->redo();
    EXPECT_EQ(f.model->session().settings.input, 0);
}

TEST(EditHistory, MeasurementsSurviveUndoAndRedo) {
    AppFixture f;
    setInput(*f.model, 1);
    f.advance(1s);
    models::Session measured = f.model->session();
    measured.song = songProfile(-20, 12, 0, 0);
    measured.reference = songProfile(-12, 9, 0, 0);
    f.model->setSession(measured); // a measurement is an edit too
    f.advance(1s);

    f.model->undo(); // the step that only measured: nothing visible changes
    EXPECT_EQ(f.model->session(), measured);
    f.model->undo();
    EXPECT_EQ(f.model->session().settings.input, 0);
    EXPECT_EQ(f.model->session().song, measured.song);
    EXPECT_EQ(f.model->session().reference, measured.reference);
}

TEST(EditHistory, UndoAcrossAModeSwitchClearsSelectionSongAndPlayback) {
    AppFixture f;
    models::Session stems = f.model->session();
    stems.mode = models::Mode::stems;
    stems.stems.emplace_back("Bass", "Bass.wav");
    stems.song = songProfile(-20, 12, 0, 0);
    stems.stems[0].settings.input = 2;
    f.model->setSession(stems);
    f.model->changed();
    f.advance(1s);
    f.model->setSelectedStemID(stems.stems[0].id);
    ASSERT_TRUE(f.model->stemIndex());

    QSignalSpy playing(f.model.get(), &MasterModel::playingChanged);
    f.model->undo(); // back to stereo mode without stems
    EXPECT_EQ(f.model->session().mode, models::Mode::stereo);
    EXPECT_FALSE(f.model->selectedStemID());
    EXPECT_FALSE(f.model->session().song); // the stem sum's measurement does not fit stereo
    EXPECT_EQ(playing.count(), 1);         // playback stopped
    EXPECT_EQ(f.model->status(), "Bearbeitung wiederhergestellt.");

    // A step within one mode and the same stems keeps the selection and the song.
    f.model->redo();
    f.model->setSelectedStemID(stems.stems[0].id);
    models::Session measured = f.model->session();
    measured.song = songProfile(-18, 10, 0, 0);
    f.model->setSession(measured);
    f.advance(1s);
    setInput(*f.model, 4); // a stem edit: clears the song
    f.advance(1s);
    f.model->undo();
    EXPECT_EQ(f.model->session().stems[0].settings.input, 2);
    EXPECT_TRUE(f.model->selectedStemID());
    EXPECT_FALSE(f.model->session().song);
}

TEST(EditHistory, RestoredSettingsAreNormalisedWithoutANewStep) {
    AppFixture f;
    models::Session outOfRange = f.model->session();
    outOfRange.settings.input = 40; // a binding may write beyond the range
    f.model->setSession(outOfRange);
    f.advance(1s);
    setInput(*f.model, 3);
    f.advance(1s);

    QSignalSpy writes(f.model.get(), &MasterModel::sessionChanged);
    f.model->undo();
    EXPECT_EQ(writes.count(), 2); // the restore and its normalisation
    EXPECT_EQ(f.model->session().settings.input, 24);
    EXPECT_TRUE(f.model->canUndo()); // still one step back to the defaults
    EXPECT_TRUE(f.model->canRedo());
    f.advance(1s);
    EXPECT_TRUE(f.model->canRedo()); // the normalising write made no step
}

} // namespace
} // namespace kovix::workflow::test
