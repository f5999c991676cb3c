// PluginSignalReadout: the six signal states on a clock driven by hand.
#include "PluginSignalReadout.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kovix::readouts {
namespace {

using namespace std::chrono_literals;

const QString kWaiting = QStringLiteral("Warte auf Audio aus der DAW");
const QString kNoBlocks = QStringLiteral("Noch keine Audioblöcke – in der DAW abspielen");
const QString kPaused = QStringLiteral("Audiofluss pausiert – in der DAW abspielen");
const QString kSignal = QStringLiteral("Signal aus der DAW kommt an");
const QString kSilent = QStringLiteral("Audiofluss aktiv · Eingang ist still");

class PluginSignalReadoutTest : public ::testing::Test {
protected:
    // Starts far from the clock's epoch, as a real monotonic clock does.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    PluginSignalReadout readout{[this] { return now; }};
    int notifications = 0;

    void SetUp() override {
        QObject::connect(&readout, &PluginSignalReadout::snapshotChanged,
                         [this] { ++notifications; });
    }

    void expectState(const QString& text, bool active, bool error) {
        EXPECT_EQ(readout.snapshot().text, text);
        EXPECT_EQ(readout.snapshot().active, active);
        EXPECT_EQ(readout.snapshot().error, error);
    }
};

TEST_F(PluginSignalReadoutTest, WaitsUntilTheFirstUpdate) {
    expectState(kWaiting, false, false);
    EXPECT_EQ(readout.snapshot().peak, -180);
}

// A render failure wins over every other state, even before any frame was processed.
TEST_F(PluginSignalReadoutTest, ShowsTheRenderStatusCodeOnAFailure) {
    struct Case {
        std::int32_t status;
        const char* text;
    };
    const Case cases[] = {
        {-10867, "Audio-Verbindung: Fehler -10867"}, // not initialised
        {-10868, "Audio-Verbindung: Fehler -10868"}, // format not supported
        {-10874, "Audio-Verbindung: Fehler -10874"}, // too many frames
        {-10876, "Audio-Verbindung: Fehler -10876"}, // no connection
        {-50, "Audio-Verbindung: Fehler -50"},       // a failing input pull's own status
        {7, "Audio-Verbindung: Fehler 7"},
    };
    for (const Case& c : cases) {
        readout.update(0, -180, c.status);
        expectState(QString::fromUtf8(c.text), false, true);
        readout.update(48000, -6, c.status);
        expectState(QString::fromUtf8(c.text), false, true);
    }
}

TEST_F(PluginSignalReadoutTest, WalksThroughTheStatesOfAPlayingHost) {
    readout.update(0, -180, 0);
    expectState(kNoBlocks, false, false);

    // The first count after start is new: active at once, the raw peak choosing the text.
    readout.update(512, -18.04f, 0);
    expectState(kSignal, true, false);
    EXPECT_EQ(readout.snapshot().peak, -18.0f);

    // Exactly one second without a new count still counts as flowing.
    now += 1s;
    readout.update(512, -18, 0);
    expectState(kSignal, true, false);
    now += 1ns;
    readout.update(512, -18, 0);
    expectState(kPaused, false, false);

    // The next new count flows again and restarts the one-second wait.
    now += 5s;
    readout.update(1024, -130, 0);
    expectState(kSilent, true, false);
    now += 1s;
    readout.update(1024, -130, 0);
    expectState(kSilent, true, false);

    // A new engine after the host re-allocated: the count falls back to 0.
    readout.update(0, -180, 0);
    expectState(kNoBlocks, false, false);
    readout.update(256, -180, 0);
    expectState(kSilent, true, false);
}

// The raw peak decides between signal and silence, not the rounded one.
TEST_F(PluginSignalReadoutTest, SeparatesSignalFromSilenceAtMinus120Raw) {
    readout.update(512, -119.96f, 0);
    expectState(kSignal, true, false);
    EXPECT_EQ(readout.snapshot().peak, -120.0f);

    readout.update(1024, -120.0f, 0);
    expectState(kSilent, true, false);
    EXPECT_EQ(readout.snapshot().peak, -120.0f);
}

TEST_F(PluginSignalReadoutTest, PublishesOnlyWhenTheSnapshotChanges) {
    readout.update(0, -180, 0);
    readout.update(0, -180, 0);
    EXPECT_EQ(notifications, 1);
    readout.update(512, -20.01f, 0);
    readout.update(1024, -19.98f, 0); // same text, peak rounds to -20.0 again
    EXPECT_EQ(notifications, 2);
    readout.update(1536, -19.94f, 0);
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(readout.snapshot().peak, -19.9f);
}

} // namespace
} // namespace kovix::readouts
