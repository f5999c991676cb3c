// The host's saved state: what a save holds, and which parts of a restored dictionary apply.
#include "AudioUnitTestSupport.h"

#include "SessionJson.h"

#include <limits>
#include <string>

namespace kovix::audiounit::test {
namespace {

using platform::StateArray;
using platform::StateBytes;
using platform::StateDictionary;

StateBytes bytesOf(const std::string& text) {
    return StateBytes(text.begin(), text.end());
}

std::string textOf(const StateBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

StateArray numbers(std::initializer_list<double> values) {
    StateArray array;
    for (double v : values) array.emplace_back(v);
    return array;
}

float parameter(const MasterAudioUnit& unit, std::uint64_t address) {
    return unit.parameterTree()->parameter(address)->value();
}

// A session unlike a new one in mapped and unmapped fields.
models::Session editedSession() {
    models::Session session;
    session.pluginRole = models::PluginRole::stem;
    session.settings.input = 2;
    session.settings.ceiling = -3;
    session.eq[1].gain = 4.5;
    session.eq.pop_back();
    session.dynamics.attack = 25;
    session.sound.width = 80;
    session.targetLUFS = -11;
    return session;
}

TEST(SavedState, FreshUnitSavesEngineValuesAndANewSession) {
    UnitFixture fixture;
    const auto state = fixture.unit->fullState();
    ASSERT_TRUE(state);
    for (const char* baseKey : {"type", "subtype", "manufacturer"})
        EXPECT_TRUE(state->contains(baseKey)) << baseKey;
    EXPECT_EQ(state->at("KMParameters"), numbers({0, 0, 0, -18, 1.5, 0, -1, 100, 0}));
    ASSERT_NE(state->at("KMSession").bytes(), nullptr);
    EXPECT_EQ(textOf(*state->at("KMSession").bytes()), models::encodeSession(models::Session()));
    EXPECT_EQ(fixture.unit->fullStateForDocument(), state);
}

TEST(SavedState, RestoringASessionSetsSnapshotMetadataAndEveryParameter) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    const models::Session session = editedSession();
    unit.setFullStateForDocument(
        StateDictionary{{"KMSession", bytesOf(models::encodeSession(session))}});

    EXPECT_EQ(unit.sessionSnapshot(), session);
    ASSERT_TRUE(unit.metadata());
    EXPECT_EQ(textOf(*unit.metadata()), models::encodeSession(session));
    const auto values = models::automationValues(session);
    for (const auto& p : unit.parameterTree()->allParameters())
        EXPECT_EQ(p->value(), std::clamp(values.at(static_cast<std::uint32_t>(p->address())),
                                         p->minValue(), p->maxValue()))
            << p->identifier();

    // Saved again, in a second unit: the same parameters and document.
    UnitFixture copy;
    copy.unit->setFullState(unit.fullState());
    for (const auto& p : unit.parameterTree()->allParameters())
        EXPECT_EQ(parameter(*copy.unit, p->address()), p->value()) << p->identifier();
    EXPECT_EQ(copy.unit->sessionSnapshot(), session);

    // Without a snapshot the save falls back to the restored metadata.
    unit.setSessionSnapshot(std::nullopt);
    EXPECT_EQ(textOf(*unit.fullState()->at("KMSession").bytes()), models::encodeSession(session));
}

TEST(SavedState, NineNumbersAloneResetRoleAndTimesThenSetTheChain) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    const models::Session session = editedSession();
    unit.setFullState(StateDictionary{{"KMSession", bytesOf(models::encodeSession(session))}});
    const auto metadata = unit.metadata();

    const double nan = std::numeric_limits<double>::quiet_NaN();
    unit.setFullState(
        StateDictionary{{"KMParameters", numbers({1, 2, -3, nan, 2.5, 1e300, 999, 50, 1})}});
    EXPECT_EQ(parameter(unit, KMAddressRole), 0);
    EXPECT_EQ(parameter(unit, KMAddressAttack), 10);
    EXPECT_EQ(parameter(unit, KMAddressRelease), 100);
    // Clamped to each range; non-finite (also beyond float range) becomes the default.
    const float chain[9] = {1, 2, -3, -18, 2.5f, 0, 0, 50, 1};
    for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(parameter(unit, i), chain[i]) << i;
    EXPECT_EQ(parameter(unit, KMAddressWidth), 80); // from the session, untouched
    EXPECT_EQ(unit.sessionSnapshot(), session);
    EXPECT_EQ(unit.metadata(), metadata);
}

TEST(SavedState, UnusablePartsAreIgnoredOneByOne) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    const models::Session session = editedSession();
    unit.setFullState(StateDictionary{{"KMSession", bytesOf(models::encodeSession(session))}});
    const auto metadata = unit.metadata();
    const auto treeValues = [&] {
        std::vector<float> values;
        for (const auto& p : unit.parameterTree()->allParameters()) values.push_back(p->value());
        return values;
    };
    const auto before = treeValues();

    // Eight or ten numbers, or a non-number among nine: no reset of role or times either.
    for (const auto& wrong :
         {numbers({0, 0, 0, 0, 0, 0, 0, 0}), numbers({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
          StateArray{0.0, 0.0, 0.0, 0.0, "x", 0.0, 0.0, 0.0, 0.0}}) {
        unit.setFullState(StateDictionary{{"KMParameters", wrong}});
        EXPECT_EQ(treeValues(), before);
    }
    unit.setFullState(StateDictionary{{"KMParameters", "not an array"}});
    unit.setFullState(std::nullopt);
    EXPECT_EQ(treeValues(), before);

    // A session that fails validation (no EQ point), text instead of bytes, or broken JSON:
    // the document stays; the nine numbers still apply, and role and times stay.
    models::Session invalid;
    invalid.eq.clear();
    for (const platform::StateValue& document :
         {platform::StateValue(bytesOf(models::encodeSession(invalid))),
          platform::StateValue(models::encodeSession(invalid)),
          platform::StateValue(bytesOf("{\"settings\":"))}) {
        unit.setFullState(
            StateDictionary{{"KMSession", document},
                            {"KMParameters", numbers({-5, 0, 0, -18, 1.5, 0, -1, 100, 0})}});
        EXPECT_EQ(unit.sessionSnapshot(), session);
        EXPECT_EQ(unit.metadata(), metadata);
        EXPECT_EQ(parameter(unit, KMInputGain), -5);
        EXPECT_EQ(parameter(unit, KMAddressRole), 1);
        EXPECT_EQ(parameter(unit, KMAddressAttack), 25);
        EXPECT_EQ(parameter(unit, KMAddressBandCount), 5);
    }
}

TEST(SavedState, HostAutomationSinceTheLastEditIsSaved) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    models::Session session;
    session.targetRMS = -12; // outside the map: comes from the snapshot
    unit.setSessionSnapshot(session);
    unit.parameterTree()->parameter(101)->setValue(7.5f); // band 1 gain, by the host

    const auto saved = models::decodeSession(textOf(*unit.fullState()->at("KMSession").bytes()));
    EXPECT_EQ(saved.eq[0].gain, 7.5);
    EXPECT_EQ(saved.targetRMS, -12);
    EXPECT_EQ(unit.sessionSnapshot()->eq[0].gain, 0);
    EXPECT_EQ(unit.readSession(session), saved);

    // A document that cannot be encoded leaves its key out; the nine numbers stay.
    session.targetRMS = std::numeric_limits<double>::quiet_NaN();
    unit.setSessionSnapshot(session);
    const auto state = unit.fullState();
    EXPECT_FALSE(state->contains("KMSession"));
    EXPECT_TRUE(state->contains("KMParameters"));
}

} // namespace
} // namespace kovix::audiounit::test
