// PlaybackReadout: rounding to display precision and publishing only visible changes.
#include "PlaybackReadout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kovix::readouts {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Counts change notifications of one readout.
struct Notifications {
    explicit Notifications(const PlaybackReadout& readout) {
        QObject::connect(&readout, &PlaybackReadout::snapshotChanged, [this] { ++count; });
    }
    int count = 0;
};

// A reading that equals the default snapshot after rounding.
void updateSilent(PlaybackReadout& readout) {
    readout.update(-180, 0, 0, 0, -180, -180);
}

TEST(PlaybackReadout, StartsWithTheDefaultSnapshot) {
    const PlaybackReadout readout;
    const auto& s = readout.snapshot();
    EXPECT_EQ(s.peak, -180);
    EXPECT_EQ(s.reduction, 0);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.duration, 0);
    EXPECT_EQ(s.rms, -180);
    EXPECT_EQ(s.lufs, -180);
    EXPECT_EQ(s.truePeak, -180);
    EXPECT_EQ(s.correlation, 1);
    EXPECT_EQ(s.dynamicEQ, std::vector<float>(16, 0.0f));
    EXPECT_EQ(s.spectrum, std::vector<float>(64, -100.0f));
}

// Levels, reduction and dynamic EQ to 0.1, true peak and correlation to 0.01, halves away from
// zero, the tie decided on the 32-bit product.
TEST(PlaybackReadout, RoundsEachFieldToItsDisplayPrecision) {
    struct Case {
        float given;
        float tenth;     // expected for peak, reduction, rms, lufs, dynamic EQ
        float hundredth; // expected for true peak and correlation
    };
    const Case cases[] = {
        {-3.14159f, -3.1f, -3.14f},
        {-0.25f, -0.3f, -0.25f},
        {0.25f, 0.3f, 0.25f},
        {0.125f, 0.1f, 0.13f},
        // 0.35f is 0.34999999 but 0.35f * 10 is exactly 3.5f in float arithmetic: 0.4.
        {0.35f, 0.4f, 0.35f},
        // 2.675f and 1.005f lie below their decimal ties, their float products on them.
        {2.675f, 2.7f, 2.68f},
        {1.005f, 1.0f, 1.01f},
        {-180.0f, -180.0f, -180.0f},
        {-0.04f, 0.0f, -0.04f},
    };
    for (const Case& c : cases) {
        PlaybackReadout readout;
        readout.update(c.given, c.given, 0, 0, c.given, c.given, c.given, c.given,
                       {c.given, c.given, c.given});
        const auto& s = readout.snapshot();
        SCOPED_TRACE(c.given);
        EXPECT_EQ(s.peak, c.tenth);
        EXPECT_EQ(s.reduction, c.tenth);
        EXPECT_EQ(s.rms, c.tenth);
        EXPECT_EQ(s.lufs, c.tenth);
        EXPECT_EQ(s.dynamicEQ, std::vector<float>(3, c.tenth));
        EXPECT_EQ(s.truePeak, c.hundredth);
        EXPECT_EQ(s.correlation, c.hundredth);
    }
}

TEST(PlaybackReadout, TakesPositionAndDurationDownToWholeSeconds) {
    struct Case {
        double given, expected;
    };
    for (const Case c :
         {Case{12.9, 12}, Case{180.99, 180}, Case{-0.5, -1}, Case{59.999, 59}, Case{3600, 3600}}) {
        PlaybackReadout readout;
        readout.update(-180, 0, c.given, c.given, -180, -180);
        EXPECT_EQ(readout.snapshot().position, c.expected) << c.given;
        EXPECT_EQ(readout.snapshot().duration, c.expected) << c.given;
    }
}

TEST(PlaybackReadout, KeepsTheLengthOfTheDynamicEQAndTheSpectrumUnrounded) {
    PlaybackReadout readout;
    readout.update(-180, 0, 0, 0, -180, -180, -180, 1, {});
    EXPECT_TRUE(readout.snapshot().dynamicEQ.empty());

    std::vector<float> spectrum(64);
    for (int i = 0; i < 64; ++i) spectrum[i] = -12.345f - 0.001f * i;
    std::vector<float> twenty(20, 2.25f);
    readout.update(-180, 0, 0, 0, -180, -180, -180, 1, twenty, spectrum);
    EXPECT_EQ(readout.snapshot().dynamicEQ, std::vector<float>(20, 2.3f));
    EXPECT_EQ(readout.snapshot().spectrum, spectrum);
}

TEST(PlaybackReadout, PublishesOnlyWhenARoundedValueChanges) {
    PlaybackReadout readout;
    Notifications notifications(readout);

    updateSilent(readout); // equals the default snapshot
    EXPECT_EQ(notifications.count, 0);

    readout.update(-3.14f, 0, 12.2, 180, -180, -180);
    EXPECT_EQ(notifications.count, 1);
    // Every value rounds to what is shown already.
    readout.update(-3.13f, 0.04f, 12.9, 180.5, -180, -180, -180.001f, 0.999f);
    EXPECT_EQ(notifications.count, 1);
    EXPECT_EQ(readout.snapshot().peak, -3.1f);

    // Only the spectrum differs: one notification, then none for the same spectrum again.
    const std::vector<float> spectrum(64, -40.0f);
    readout.update(-3.1f, 0, 12, 180, -180, -180, -180, 1, std::vector<float>(16, 0.0f), spectrum);
    EXPECT_EQ(notifications.count, 2);
    readout.update(-3.1f, 0, 12, 180, -180, -180, -180, 1, std::vector<float>(16, 0.0f), spectrum);
    EXPECT_EQ(notifications.count, 2);

    // Without a spectrum the bins return to -100: a change, published once.
    readout.update(-3.1f, 0, 12, 180, -180, -180);
    readout.update(-3.1f, 0, 12, 180, -180, -180);
    EXPECT_EQ(notifications.count, 3);
    EXPECT_EQ(readout.snapshot().spectrum, std::vector<float>(64, -100.0f));

    // A stop: peak, rms and lufs back to -180, reduction 0, the rest at its defaults.
    readout.update(-180, 0, 0, 180, -180, -180);
    EXPECT_EQ(notifications.count, 4);
    EXPECT_EQ(readout.snapshot().peak, -180);
}

// NaN survives rounding and never equals itself, so every update with one publishes.
TEST(PlaybackReadout, PublishesAReadingHoldingNaNOnEveryUpdate) {
    PlaybackReadout readout;
    Notifications notifications(readout);
    for (int i = 0; i < 3; ++i) readout.update(kNaN, 0, 0, 0, -180, -180);
    EXPECT_EQ(notifications.count, 3);
    EXPECT_TRUE(std::isnan(readout.snapshot().peak));

    readout.update(-180, 0, 0, 0, -180, -180, -180, 1, {0, kNaN});
    readout.update(-180, 0, 0, 0, -180, -180, -180, 1, {0, kNaN});
    EXPECT_EQ(notifications.count, 5);
}

} // namespace
} // namespace kovix::readouts
