// The render block against a twin kernel driven by hand (the same KM calls in the order the
// block must make them), its status codes, and allocation's formats, latency and carry-over.
#include "AudioUnitTestSupport.h"

#include "MasterError.h"

#include <cstring>

namespace kovix::audiounit::test {
namespace {

using platform::AUEventSampleTimeImmediate;
using platform::RenderEvent;
using platform::RenderEventType;

// Sizes are checked first so that memcmp never reads past the shorter vector. The byte comparison
// is stricter than comparing floats with ==: it tells 0.0 from -0.0 and counts a NaN as equal to
// the same bit pattern.
bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Builds a plain parameter event with a ramp length of 0. The next link is usually left null here
// and set by the caller once the events sit in their final vector, because copying a vector would
// leave links pointing into the old storage.
RenderEvent parameterEvent(std::int64_t time, std::uint64_t address, float value,
                           const RenderEvent* next = nullptr) {
    return {next, time, RenderEventType::parameter, address, value, 0};
}

// What the twin does at an event: set or ramp, or nothing for other kinds.
void applyToTwin(KMKernel* kernel, const RenderEvent& e) {
    // The two checks are independent, and a MIDI event matches neither, so it changes nothing in
    // the twin. The 64-bit address is narrowed to the kernel's 32-bit address.
    if (e.eventType == RenderEventType::parameter)
        KMAutomationSet(kernel, static_cast<std::uint32_t>(e.parameterAddress), e.value);
    if (e.eventType == RenderEventType::parameterRamp)
        KMAutomationRamp(kernel, static_cast<std::uint32_t>(e.parameterAddress), e.value,
                         e.rampDurationSampleFrames);
}

// twinCuts has one entry per event at the same index: the frame, counted from the first call's
// start, at which the twin stops processing and applies that event.
struct CuttingCase {
    const char* name;
    double sampleTime;
    std::vector<RenderEvent> events;     // linked in this order
    std::vector<std::uint32_t> twinCuts; // where the twin applies each event
};

// For each case the unit renders 512 frames as two 256-frame calls, and the twin processes the
// same input in segments split at the cut points, applying each event between segments. Both
// halves must match the twin bit for bit.
TEST(RenderBlock, CutsTheBufferAtEachEventLikeATwinKernel) {
    constexpr double start = 48000; // timestamp of the 256-frame call
    // A cut is the event time minus the start, kept within the first buffer. For example, 48100 −
    // 48000 gives 100, an event at 47000 lands at 0, and 48256 lands at 256, the first frame of
    // the second call. With a start of 48000.75 the cut is still 100, so the timestamp is
    // truncated.
    const std::vector<CuttingCase> cases = {
        {"one event at sample 100", start, {parameterEvent(48100, KMInputGain, 6)}, {100}},
        {"two events at one offset, the second wins",
         start,
         {parameterEvent(48100, KMInputGain, 3), parameterEvent(48100, KMInputGain, -6)},
         {100, 100}},
        {"immediate event",
         start,
         {parameterEvent(AUEventSampleTimeImmediate, KMInputGain, 6)},
         {0}},
        {"just above the immediate mark counts as early",
         start,
         {parameterEvent(AUEventSampleTimeImmediate + 1, KMInputGain, 6)},
         {0}},
        {"event before the buffer", start, {parameterEvent(47000, KMThreshold, -40)}, {0}},
        {"event after the buffer shapes only the next call",
         start,
         {parameterEvent(48256, KMInputGain, 6)},
         {256}},
        {"zero-length ramp acts as a set",
         start,
         {{nullptr, 48100, RenderEventType::parameterRamp, KMInputGain, 6, 0}},
         {100}},
        {"ramp over 64 frames from sample 100",
         start,
         {{nullptr, 48100, RenderEventType::parameterRamp, KMInputGain, 9, 64}},
         {100}},
        {"MIDI only cuts",
         start,
         {{nullptr, 48050, RenderEventType::midi, KMInputGain, 6, 0}},
         {50}},
        {"list order, not time order",
         start,
         {parameterEvent(48200, KMInputGain, 6), parameterEvent(48100, KMMakeup, -3)},
         {200, 200}},
        {"fractional timestamp truncated",
         48000.75,
         {parameterEvent(48100, KMInputGain, 6)},
         {100}},
    };
    // One 512-frame programme serves every case and is sliced into the two 256-frame halves below.
    const Channels input = programme(2, 512);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnitFixture fixture;
        allocate(*fixture.unit, 48000, 2);
        TwinKernel twin(48000, 2);
        // The events are copied so that the links are made in a mutable copy. The links are set
        // after copying, so they point into this copy.
        auto events = c.events;
        // Writing i + 1 < size avoids computing size() − 1, which would wrap around for an empty
        // list.
        for (std::size_t i = 0; i + 1 < events.size(); ++i) events[i].next = &events[i + 1];
        const auto block = fixture.unit->internalRenderBlock();

        // Two calls: the second shows events that landed after the first buffer's end.
        const auto first = render(block,
                                  {{input[0].begin(), input[0].begin() + 256},
                                   {input[1].begin(), input[1].begin() + 256}},
                                  {256, c.sampleTime, events.data()});
        // Events are passed only in the first call. An event at 48256 must still take effect at
        // the start of this call, which is what its cut of 256 expects.
        const auto second = render(
            block,
            {{input[0].begin() + 256, input[0].end()}, {input[1].begin() + 256, input[1].end()}},
            {256, c.sampleTime + 256});
        ASSERT_EQ(first.status, 0);
        ASSERT_EQ(second.status, 0);

        Channels expected = input;
        std::uint32_t position = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            // The segment runs to max(position, cut), so a cut below the current position gives an
            // empty segment and the position never moves back. In the "list order" case the cuts
            // 200 and 200 give 0..200, then the gain is applied, then an empty 200..200, then the
            // makeup, then 200..512.
            twin.process(expected, position, std::max(position, c.twinCuts[i]));
            position = std::max(position, c.twinCuts[i]);
            applyToTwin(twin.kernel, events[i]);
        }
        // Processes the rest of both calls after the last event.
        twin.process(expected, position, 512);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_TRUE(
                bitIdentical(first.output[ch], {expected[ch].begin(), expected[ch].begin() + 256}));
            EXPECT_TRUE(
                bitIdentical(second.output[ch], {expected[ch].begin() + 256, expected[ch].end()}));
        }
        // Every parameter event was applied, in list order.
        EXPECT_EQ(fixture.unit->parameterRevision(), KMAutomationRevision(twin.kernel));
        // The tree shows the last value applied. With two events at one offset that is −6, not 3.
        EXPECT_EQ(fixture.unit->parameterTree()->parameter(KMInputGain)->value(),
                  KMAutomationGet(twin.kernel, KMInputGain));
    }
}

TEST(RenderBlock, ReportsAndStoresItsStatuses) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    const Channels input = programme(2, 4097);
    const auto block = unit.internalRenderBlock();

    // Not allocated: nothing is stored (the kernel keeps its status).
    EXPECT_EQ(render(block, input).status, platform::kAudioUnitErr_Uninitialized);
    // A fresh unit's stored status is 0, and the failed call above did not change it.
    EXPECT_EQ(unit.renderStatus(), 0);

    allocate(unit, 44100, 2);
    struct Case {
        const char* name;
        RenderCall call;
        platform::AUStatus status;
    };
    // 4096 frames is the largest accepted count. Only output bus 0 renders. The buffer count must
    // equal the bus's two channels. A failing pull's own code, −50, is passed through unchanged.
    const Case cases[] = {
        {"4097 frames", {.frames = 4097}, platform::kAudioUnitErr_TooManyFramesToProcess},
        {"4096 frames", {.frames = 4096}, 0},
        {"output bus 1", {.bus = 1}, platform::kAudioUnitErr_NoConnection},
        {"no pull", {.connected = false}, platform::kAudioUnitErr_NoConnection},
        {"one buffer for a stereo bus",
         {.bufferCount = 1},
         platform::kAudioUnitErr_FormatNotSupported},
        {"three buffers for a stereo bus",
         {.bufferCount = 3},
         platform::kAudioUnitErr_FormatNotSupported},
        {"failing pull", {.pullStatus = -50}, -50},
        {"success", {}, 0},
    };
    // Every call stores its status, so the stored value tracks the returned one. The success cases
    // bring it back to 0 after an error.
    for (const auto& c : cases) {
        const auto result = render(block, input, c.call);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(unit.renderStatus(), c.status) << c.name;
    }

    // A failing pull leaves the buffers as it filled them: nothing is processed.
    const auto failed = render(block, input, {.pullStatus = -50});
    // bitIdentical also checks sizes, so the output must hold exactly the call's 256 frames,
    // unchanged from the input.
    EXPECT_TRUE(bitIdentical(failed.output[0], {input[0].begin(), input[0].begin() + 256}));

    // The output-is-silence flag is cleared on success; other flags stay.
    const auto flagged = render(block, input, {.flags = 16 | 2});
    // Of the flags passed in (16 | 2), only 2 remains after a successful call.
    EXPECT_EQ(flagged.flags, 2u);

    // After deallocation a late call fails and stores nothing.
    render(block, input, {.frames = 4097});
    unit.deallocateRenderResources();
    EXPECT_EQ(render(block, input).status, platform::kAudioUnitErr_Uninitialized);
    EXPECT_EQ(unit.renderStatus(), platform::kAudioUnitErr_TooManyFramesToProcess);
}

TEST(RenderBlock, ResetClearsTheSignalAndKeepsTheParameters) {
    UnitFixture fixture;
    const auto tree = fixture.unit->parameterTree();
    // The value is set before allocation, so it must survive both allocation and the reset below.
    tree->parameter(KMInputGain)->setValue(9);
    allocate(*fixture.unit, 48000, 2);
    const auto block = fixture.unit->internalRenderBlock();
    // Rendering 1024 frames first leaves signal in the processing state, which the reset must
    // clear for the output to match a fresh twin.
    render(block, programme(2, 1024, 7), {.frames = 1024});
    fixture.unit->reset();

    // Like a new kernel with the same parameters.
    AddressValues values;
    // The twin is built from the tree's current values, so it differs from the unit only in its
    // history.
    for (const auto& p : tree->allParameters())
        values.emplace_back(static_cast<std::uint32_t>(p->address()), p->value());
    TwinKernel twin(48000, 2, values);
    // A different programme from the one rendered before the reset.
    const Channels input = programme(2, 512, 8);
    Channels expected = input;
    twin.process(expected, 0, 512);
    const auto result = render(block, input, {.frames = 512});
    EXPECT_EQ(tree->parameter(KMInputGain)->value(), 9);
    EXPECT_TRUE(bitIdentical(result.output[0], expected[0]));
    EXPECT_TRUE(bitIdentical(result.output[1], expected[1]));

    // A running ramp stops where it stood.
    const RenderEvent ramp{nullptr, 0, RenderEventType::parameterRamp, KMMakeup, -12, 100000};
    render(block, input, {.frames = 512, .sampleTime = 0, .events = &ramp});
    const float reached = tree->parameter(KMMakeup)->value();
    EXPECT_LT(reached, 0);
    fixture.unit->reset();
    render(block, input, {.frames = 512});
    EXPECT_EQ(tree->parameter(KMMakeup)->value(), reached);
}

TEST(RenderBlock, NullBuffersAndPullsThatDropTheirMemory) {
    UnitFixture fixture;
    allocate(*fixture.unit, 48000, 2);
    const auto block = fixture.unit->internalRenderBlock();
    const Channels input = programme(2, 256);

    // Null pointers get the scratch channels; the output lies there.
    TwinKernel twin(48000, 2);
    Channels expected = input;
    twin.process(expected, 0, 256);
    // With null data pointers the block renders into its own scratch channels. The result read
    // back must still equal the twin.
    const auto scratch = render(block, input, {.nullBuffers = true});
    ASSERT_EQ(scratch.status, 0);
    EXPECT_TRUE(bitIdentical(scratch.output[0], expected[0]));
    EXPECT_TRUE(bitIdentical(scratch.output[1], expected[1]));

    // A pull that leaves a buffer without memory: not initialised, stored.
    std::vector<float> left(256), right(256);
    // 1024 bytes is 256 floats of 4 bytes, matching the 256-frame call.
    platform::AudioBuffer buffers[2] = {{1, 1024, left.data()}, {1, 1024, right.data()}};
    platform::AudioBufferList list{2, buffers};
    // The pull reports success but clears the second buffer's data pointer. The block must notice
    // this after the pull, return the uninitialised status and store it.
    const platform::PullInputBlock dropping = [](platform::RenderActionFlags*,
                                                 const platform::AudioTimeStamp&, std::uint32_t,
                                                 std::int64_t, platform::AudioBufferList& into) {
        into.buffers[1].data = nullptr;
        return platform::noErr;
    };
    // A null flags pointer and a null event list are both accepted here.
    EXPECT_EQ(block(nullptr, {0}, 256, 0, list, nullptr, &dropping),
              platform::kAudioUnitErr_Uninitialized);
    EXPECT_EQ(fixture.unit->renderStatus(), platform::kAudioUnitErr_Uninitialized);
}

TEST(RenderBlock, MonoBusFeedsTheInputToBothKernelChannels) {
    UnitFixture fixture;
    fixture.unit->parameterTree()->parameter(KMInputGain)->setValue(4);
    allocate(*fixture.unit, 96000, 1);
    const Channels input = programme(1, 300);
    const auto result = render(fixture.unit->internalRenderBlock(), input, {.frames = 300});
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.output.size(), 1u);

    // A session whose input setting is 4 yields the same parameter values as the tree write above,
    // through sessionValues.
    models::Session session;
    session.settings.input = 4;
    TwinKernel twin(96000, 1, sessionValues(session));
    // The mono input is copied into both twin channels. The unit's single output channel is
    // compared with the twin's left channel.
    Channels expected = {input[0], input[0]};
    twin.process(expected, 0, 300);
    EXPECT_TRUE(bitIdentical(result.output[0], expected[0]));
    // 480 frames at 96 kHz is 0.005 s. The other tests expect the same 5 ms as 240 frames at 48
    // kHz.
    EXPECT_EQ(fixture.unit->latency(), 480.0 / 96000);
}

TEST(Allocation, RefusesFormatsItCannotRenderAndKeepsTheEngine) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    allocate(unit, 48000, 2);
    const auto block = unit.internalRenderBlock();
    auto& in = unit.inputBusses()[0];
    auto& out = unit.outputBusses()[0];

    struct Case {
        const char* name;
        platform::AudioFormat input, output;
    };
    // Both formats keep the rate and the channel count, so only the layout or the sample type is
    // refused.
    auto interleaved = platform::standardFormat(44100, 2);
    interleaved.interleaved = true;
    auto integer = platform::standardFormat(44100, 2);
    integer.commonFormat = platform::SampleFormat::int16;
    const Case cases[] = {
        {"interleaved", interleaved, interleaved},
        {"16-bit integer", integer, integer},
        {"input and output rates differ", platform::standardFormat(44100, 2),
         platform::standardFormat(48000, 2)},
        {"mono in, stereo out", platform::standardFormat(44100, 1),
         platform::standardFormat(44100, 2)},
    };
    // Each refused format must throw FormatNotSupported and keep the 48 kHz engine. The latency
    // stays at 240 frames and the block obtained before still renders.
    for (const auto& c : cases) {
        in.setFormat(c.input);
        out.setFormat(c.output);
        try {
            unit.allocateRenderResources();
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const platform::StatusError& error) {
            EXPECT_EQ(error.status(), platform::kAudioUnitErr_FormatNotSupported) << c.name;
        }
        EXPECT_EQ(unit.latency(), 240.0 / 48000) << c.name;
        EXPECT_EQ(render(block, programme(2, 64), {.frames = 64}).status, 0) << c.name;
    }
    // The buses themselves take at most two channels.
    EXPECT_THROW(out.setFormat(platform::standardFormat(48000, 3)), platform::StatusError);
    // A rate the engine refuses: the allocation error, nothing changed.
    in.setFormat(platform::standardFormat(4000, 2));
    // The buses accept 4000 Hz, but the engine refuses it. That gives the unit's allocation error
    // rather than a status error, and the latency stays the same.
    out.setFormat(platform::standardFormat(4000, 2));
    EXPECT_THROW(unit.allocateRenderResources(), models::MasterError);
    EXPECT_EQ(unit.latency(), 240.0 / 48000);
}

TEST(Allocation, NewRateKeepsEveryParameterAndTheListeningFlags) {
    UnitFixture fixture;
    MasterAudioUnit& unit = *fixture.unit;
    // Before any allocation the unit reports 44.1 kHz stereo and 220 frames of latency.
    EXPECT_EQ(unit.latency(), 220.0 / 44100);
    EXPECT_EQ(unit.outputBusses()[0].format(), platform::standardFormat(44100, 2));

    // A non-default value on every parameter, written through the tree before allocation.
    const auto tree = unit.parameterTree();
    // Each parameter is set 37% of the way up its range. A range of 0 to 100, for example, gives
    // 37.
    for (const auto& p : tree->allParameters())
        p->setValue(p->minValue() + 0.37f * (p->maxValue() - p->minValue()));
    // Bypass is forced off so that the chain actually processes. Ceiling and mix are fixed so that
    // the processed signal stays louder than dry.
    tree->parameter(KMBypass)->setValue(0);
    // Processed louder than dry, so that audition matching acts.
    tree->parameter(KMInputGain)->setValue(12);
    tree->parameter(KMCeiling)->setValue(0);
    tree->parameter(KMMix)->setValue(100);
    std::vector<float> before;
    for (const auto& p : tree->allParameters()) before.push_back(p->value());
    unit.setMonitorMono(true);
    unit.setAuditionMatch(true);
    unit.startAnalysis();

    allocate(unit, 48000, 2);
    EXPECT_EQ(unit.latency(), 240.0 / 48000);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(tree->allParameters()[i]->value(), before[i])
            << tree->allParameters()[i]->identifier();
    EXPECT_EQ(unit.parameterRevision(), 159u); // one write per carried value, on a new kernel

    // The output equals a twin set up with the same values and all three flags, and differs
    // from twins without mono monitoring or audition matching.
    AddressValues carried;
    for (const auto& p : tree->allParameters())
        carried.emplace_back(static_cast<std::uint32_t>(p->address()), p->value());
    const Channels input = programme(2, 2048);
    const auto result = render(unit.internalRenderBlock(), input, {.frames = 2048});
    ASSERT_EQ(result.status, 0);
    // The twin gets the carried values. The last three arguments switch the flags, and only the
    // first two vary here.
    const auto twinOutput = [&](bool mono, bool audition) {
        TwinKernel twin(48000, 2, carried, mono, audition, true);
        Channels output = input;
        twin.process(output, 0, 2048);
        return output;
    };
    const Channels expected = twinOutput(true, true);
    EXPECT_TRUE(bitIdentical(result.output[0], expected[0]));
    EXPECT_TRUE(bitIdentical(result.output[1], expected[1]));
    // Each differing output shows that its flag reached the new kernel after the rate change.
    EXPECT_FALSE(bitIdentical(result.output[0], twinOutput(false, true)[0]));
    EXPECT_FALSE(bitIdentical(result.output[0], twinOutput(true, false)[0]));
    // The analysis counts the rendered frames at the new rate: 2048 / 48000 is about 0.0427 s.
    EXPECT_NEAR(unit.analysis().seconds, 2048.0 / 48000, 1e-9); // analysis running
    EXPECT_EQ(unit.processedFrames(), 2048u);
}

} // namespace
} // namespace kovix::audiounit::test
