// Host gestures of the window's edits on a fake clock: one touch per address with the value
// before the edit, the values, and one release 0.3 s after the last publish.
#include "AudioUnitTestSupport.h"

#include <chrono>

namespace kovix::audiounit::test {
namespace {

using namespace std::chrono_literals;
using platform::ParameterEventType;

struct Recorded {
    std::uint64_t address;
    float value;
    ParameterEventType type;
    bool operator==(const Recorded&) const = default;
};

struct GestureFixture {
    std::chrono::nanoseconds now{0};
    std::shared_ptr<platform::ManualScheduler> scheduler =
        std::make_shared<platform::ManualScheduler>([this] { return now; });
    std::unique_ptr<MasterAudioUnit> unit =
        std::make_unique<MasterAudioUnit>(testDescription, scheduler);
    std::vector<Recorded> events;

    GestureFixture() {
        unit->parameterTree()->addParameterObserver([this](const platform::ParameterEvent& e) {
            events.push_back({e.address, e.value, e.eventType});
        });
    }
    // Moves the clock and runs what became due.
    void advance(std::chrono::nanoseconds by) {
        now += by;
        scheduler->runDue();
    }
};

TEST(Gestures, OneTouchValuesAndOneReleaseAfterTheLastPublish) {
    GestureFixture f;
    models::Session first, second, third;
    second.eq[0].gain = 3;
    third.eq[0].gain = 5;

    f.unit->publish(second, first);
    f.advance(100ms);
    f.unit->publish(third, second);
    const std::vector<Recorded> edits = {{101, 0, ParameterEventType::touch},
                                         {101, 3, ParameterEventType::value},
                                         {101, 5, ParameterEventType::value}};
    EXPECT_EQ(f.events, edits);
    EXPECT_EQ(f.unit->parameterTree()->parameter(101)->value(), 5); // reached the engine

    f.advance(299ms); // 0.299 s after the last publish
    EXPECT_EQ(f.events.size(), 3u);
    f.advance(1ms);
    ASSERT_EQ(f.events.size(), 4u);
    EXPECT_EQ(f.events.back(), (Recorded{101, 5, ParameterEventType::release}));
    EXPECT_EQ(f.scheduler->pendingCount(), 0u);

    // The next edit opens a new gesture with a new touch.
    f.unit->publish(second, third);
    EXPECT_EQ(f.events[4], (Recorded{101, 5, ParameterEventType::touch}));
}

TEST(Gestures, EventsGoOutInAscendingAddressOrder) {
    GestureFixture f;
    models::Session before, after;
    after.sound.width = 150;                   // 300
    after.eq.push_back(models::EQBand(15000)); // 302 and band 7 (160-168)
    after.settings.ceiling = -2;               // 6
    after.eq[0].q = 2;                         // 102
    const auto revision = f.unit->parameterRevision();
    f.unit->publish(after, before);

    std::vector<std::uint64_t> touched, valued;
    for (const auto& e : f.events)
        (e.type == ParameterEventType::touch ? touched : valued).push_back(e.address);
    const std::vector<std::uint64_t> expected = {6, 102, 160, 163, 300, 302};
    EXPECT_EQ(touched, expected);
    EXPECT_EQ(valued, expected);
    for (std::size_t i = 0; i < f.events.size(); i += 2) {
        EXPECT_EQ(f.events[i].type, ParameterEventType::touch);
        EXPECT_EQ(f.events[i + 1].address, f.events[i].address);
    }
    EXPECT_EQ(f.unit->parameterTree()->parameter(302)->value(), 7);
    // Each touch and each value is a write to the store.
    EXPECT_EQ(f.unit->parameterRevision(), revision + 2 * expected.size());
}

TEST(Gestures, PublishWithoutChangesOnlyReArmsTheRelease) {
    GestureFixture f;
    models::Session session;
    f.unit->publish(session, session);
    EXPECT_TRUE(f.events.empty());
    EXPECT_EQ(f.scheduler->pendingCount(), 1u);
    f.advance(300ms);
    EXPECT_TRUE(f.events.empty());

    // An open gesture is postponed by a publish without changes.
    models::Session edited = session;
    edited.settings.input = 2;
    f.unit->publish(edited, session);
    f.advance(200ms);
    f.unit->publish(edited, edited);
    f.advance(200ms);
    EXPECT_EQ(f.events.size(), 2u);
    f.advance(100ms);
    ASSERT_EQ(f.events.size(), 3u);
    EXPECT_EQ(f.events.back().type, ParameterEventType::release);

    // Nothing open: finishing sends nothing and leaves nothing pending.
    f.unit->finishGestures();
    EXPECT_EQ(f.events.size(), 3u);
    EXPECT_EQ(f.scheduler->pendingCount(), 0u);
}

TEST(Gestures, DestroyedUnitSendsNoRelease) {
    GestureFixture f;
    models::Session before, after;
    after.settings.makeup = 1;
    f.unit->publish(after, before);
    f.unit.reset();
    f.advance(1s);
    EXPECT_EQ(f.events.size(), 2u);
    EXPECT_EQ(f.scheduler->pendingCount(), 0u);
}

} // namespace
} // namespace kovix::audiounit::test
