// The system's output played through a real-time JACK server (dummy driver): a recording
// client captures exactly what the output delivered, and the callback must keep real-time
// pace. The reference is the known test signal itself: sample for sample (float all the way)
// at the server's rate, its pitch and level where the output converts another rate. The server
// also goes away under a playing output, and the shared stream refuses what it cannot play.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "AudioOutput.h"
#include "AudioOutputError.h"
#include "CountingSource.h"
#include "DeviceStream.h"
#include "JackDummyServer.h"
#include "ManualPullOutput.h"
#include "OutputDevice.h"
#include "OutputMix.h"
#include "RecordedTone.h"

namespace kovix::test {
namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

constexpr unsigned kRate = 48000;
const std::string kClient = platform::jackClientName;

// Polls until done() holds; false when it still does not after the timeout.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = clock_type::now() + timeout;
    while (!done()) {
        if (clock_type::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A ramp that repeats every 2048 frames; exact in 32-bit float, right = -left.
float rampAt(uint64_t frame) {
    return float(int(frame % 2048) - 1024) / 1024.0f;
}

// Both channels of the ramp: right = -left.
struct Ramp {
    std::pair<float, float> operator()(uint64_t frame) const {
        return {rampAt(frame), -rampAt(frame)};
    }
};
using RampSource = CountingSource<Ramp>;

// Outputs on a device of the test's own (the previews share the process's, PreviewRuntime).
class JackOutput : public ::testing::Test {
protected:
    JackDummyServer server{kRate, 256};
    std::shared_ptr<platform::OutputDevice> device = std::make_shared<platform::OutputDevice>();
};

TEST_F(JackOutput, PlaysInRealTimeAndDeliversEverySample) {
    RampSource source;
    JackRecorder recorder(kRate * 3);
    auto output = device->makeOutput();
    output->start(kRate, source.callback());
    ASSERT_EQ(recorder.connectFrom(kClient), 2);

    using clock = std::chrono::steady_clock;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = clock::now();
    const uint64_t f0 = source.frames.load();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double seconds = std::chrono::duration<double>(clock::now() - t0).count();
    const uint64_t f1 = source.frames.load();
    output->stop();

    // Real-time pace: the dummy driver asks for 48000 frames per second of wall clock (late
    // cycles on an overloaded machine lose some).
    const double rate = double(f1 - f0) / seconds;
    EXPECT_NEAR(rate, kRate, kRate * (recorder.xruns() == 0 ? 0.1 : 0.5));

    // What reached JACK is the ramp, from wherever the connection caught it: unbroken, unless
    // the server reported late cycles (an overloaded machine), where it may skip and resume.
    const size_t recorded = recorder.frames();
    size_t checked = 0, foreign = 0, resumptions = 0;
    uint64_t next = 0;
    bool following = false;
    for (size_t i = 0; i < recorded; ++i) {
        const float left = recorder.left()[i], right = recorder.right()[i];
        if (left == 0.0f && right == 0.0f && (!following || rampAt(next) != 0.0f)) {
            following = false; // silence: before the connection, a late cycle, after stop()
            continue;
        }
        if (right != -left) {
            // The recorder connects one port after the other: a cycle may catch only the first.
            if (checked > 0) ++foreign;
            continue;
        }
        if (!following || left != rampAt(next)) {
            ++resumptions;
            next = uint64_t(std::lround(left * 1024.0f) + 1024);
            following = true;
        }
        ++checked;
        ++next;
    }
    // A late cycle may also leave a half-written buffer behind.
    const size_t late = size_t(recorder.xruns());
    EXPECT_LE(foreign, late * 2 * 256) << "samples that are not the ramp; late cycles: " << late;
    EXPECT_GT(checked, size_t(kRate)) << "too little of the ramp arrived";
    EXPECT_LE(resumptions, 1u + 2u * late) << "the ramp broke off without a late cycle";
}

TEST_F(JackOutput, OutputsShareOneStreamAndASourceAtAnotherRateIsConverted) {
    RampSource ramp;
    ToneSource tone{{1000, 44100, 0.5}};
    JackRecorder recorder(kRate * 2);
    auto first = device->makeOutput();
    auto second = device->makeOutput();
    first->start(kRate, ramp.callback());
    second->start(44100, tone.callback());
    EXPECT_EQ(recorder.outputPorts(kClient).size(), 2u) << "one stereo stream, not two";

    // The ramp has left the stream; the tone alone is what plays now.
    first->stop();
    const uint64_t rampFrames = ramp.frames.load();
    ASSERT_EQ(recorder.connectFrom(kClient), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    second->stop();
    EXPECT_EQ(ramp.frames.load(), rampFrames) << "a stopped output is never called again";
    EXPECT_TRUE(recorder.outputPorts(kClient).empty()) << "the last stop closes the stream";

    const RecordedTone played = measureTone(recorder.left(), recorder.frames(), kRate, 2400);
    EXPECT_NEAR(played.frequency, 1000, 1.0);
    EXPECT_NEAR(played.levelDb, 20 * std::log10(0.5 / std::sqrt(2.0)), 0.1);
    // Real-time pace in source frames: 44.1 kHz of them per second while converting.
    EXPECT_GT(tone.frames.load(), uint64_t(0.5 * 44100));
}

// Sets an environment variable for the life of the object; the previous value, or its absence,
// comes back at the end.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* previous = std::getenv(name)) previous_ = previous;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// Without a running audio server (and, on these machines, without a sound card) the output asks
// JACK and PortAudio's device scan probes ALSA and JACK, which must not write a word to the
// terminal.
TEST(QuietDeviceScan, FindingNoOutputPrintsNothing) {
    const ScopedVariable server("JACK_DEFAULT_SERVER", "kovix-none-" + std::to_string(getpid()));
    const ScopedVariable noStart("JACK_NO_START_SERVER", "1");
    auto device = std::make_shared<platform::OutputDevice>();
    std::fflush(stderr);
    FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    const int saved = dup(2);
    dup2(fileno(captured), 2);
    auto output = device->makeOutput();
    try {
        output->start(44100, [](float* const*, uint32_t, uint32_t, bool&) { return 0; });
        output->stop();
    } catch (const platform::DomainError& error) { // no sound card here: the system's own words
        EXPECT_STREQ(error.what(), platform::outputUnreachableError().what());
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string printed(4096, '\0');
    std::rewind(captured);
    printed.resize(std::fread(printed.data(), 1, printed.size(), captured));
    std::fclose(captured);
    EXPECT_EQ(printed, "");
}

// No JACK server answers (a name no server has) and none is started for it.
struct NoJackServer {
    ScopedVariable server{"JACK_DEFAULT_SERVER", "kovix-none-" + std::to_string(getpid())};
    ScopedVariable noStart{"JACK_NO_START_SERVER", "1"};
};

// ALSA's default device is its null device, named by a configuration of the test's own; it
// plays far faster than real time. The configuration goes with the object.
class AlsaNullDevice {
public:
    AlsaNullDevice() {
        FILE* file = std::fopen(path_.c_str(), "w");
        if (file == nullptr) throw std::runtime_error("cannot write " + path_);
        std::fputs("pcm.!default { type null }\n", file);
        std::fclose(file);
    }
    ~AlsaNullDevice() { std::remove(path_.c_str()); }
    AlsaNullDevice(const AlsaNullDevice&) = delete;
    AlsaNullDevice& operator=(const AlsaNullDevice&) = delete;

private:
    std::string path_ =
        testing::TempDir() + "kovix-alsa-null-" + std::to_string(getpid()) + ".conf";
    ScopedVariable alsa_{"ALSA_CONFIG_PATH", path_};
};

// PortAudio's output on ALSA's null device, no JACK server answering.
struct NullDeviceAlone {
    NoJackServer noServer;
    AlsaNullDevice alsa;
};

// Where no JACK server answers, the output is PortAudio's default device: here ALSA's null
// device. Two outputs share its stream; the last stop ends PortAudio, and a new start begins it
// again.
TEST(PortAudioOutput, PlaysOnTheDefaultDeviceWhenNoJackServerAnswers) {
    const NoJackServer noServer;
    const AlsaNullDevice alsa;
    auto device = std::make_shared<platform::OutputDevice>();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        RampSource first, second;
        auto one = device->makeOutput();
        auto two = device->makeOutput();
        one->start(44100, first.callback());
        two->start(44100, second.callback());
        EXPECT_TRUE(waitUntil([&] { return first.frames.load() > 44100 && second.frames > 44100; }));
        EXPECT_FALSE(one->lost());
        one->stop();
        const uint64_t played = first.frames.load();
        const uint64_t goingOn = second.frames.load();
        EXPECT_TRUE(waitUntil([&] { return second.frames.load() > goingOn + 44100; }));
        EXPECT_EQ(first.frames.load(), played) << "a stopped output is never called again";
        two->stop();
    }
}

// What a start says when it cannot play: that nothing can be reached when neither an audio
// server nor an output device answers (none was there, or the server just went), and the rate
// only when an output exists but takes the source's rate neither directly nor converted.
TEST(StartRefusalsWithJack, SayWhetherNothingAnswersOrTheOutputRefusesTheRate) {
    struct Row {
        const char* name;
        std::function<std::shared_ptr<void>()> setUp; // what the row's start meets
        double sourceRate;
        bool unreachable; // else: the rate is refused
    };
    const auto server = [](bool stopped) {
        auto running = std::make_shared<JackDummyServer>(kRate, 256);
        if (stopped) running->stop(SIGTERM);
        return running;
    };
    const std::vector<Row> rows = {
        {"no audio server, no sound card", [] { return std::make_shared<NoJackServer>(); },
         44100, true},
        {"the JACK server stopped", [&] { return server(true); }, 44100, true},
        {"a JACK server at 48 kHz, a source at 44100.5 Hz", [&] { return server(false); },
         44100.5, false},
        {"ALSA's null device, a source at 1000000.5 Hz",
         [] { return std::make_shared<NullDeviceAlone>(); }, 1000000.5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto context = row.setUp();
        auto output = std::make_shared<platform::OutputDevice>()->makeOutput();
        try {
            output->start(row.sourceRate, [](float* const*, uint32_t, uint32_t, bool&) { return 0; });
            ADD_FAILURE() << "the start played";
            output->stop();
        } catch (const platform::DomainError& error) {
            const platform::DomainError expected = row.unreachable
                                                       ? platform::outputUnreachableError()
                                                       : platform::noOutputAtRateError(row.sourceRate);
            EXPECT_STREQ(error.what(), expected.what());
            EXPECT_EQ(error.domain(), platform::outputDomain);
            EXPECT_EQ(error.code(), expected.code());
        }
    }
}

// Servers at rates far from the song's: the song plays, at its pitch.
TEST(JackServerRates, A44100SourcePlaysOnServersAt22050And192000) {
    for (const unsigned rate : {22050u, 192000u}) {
        SCOPED_TRACE(testing::Message() << "server at " << rate << " Hz");
        JackDummyServer server(rate, rate > 96000 ? 1024 : 256);
        auto device = std::make_shared<platform::OutputDevice>();
        ToneSource tone{{1000, 44100, 0.5}};
        JackRecorder recorder(rate);
        auto output = device->makeOutput();
        output->start(44100, tone.callback());
        ASSERT_EQ(recorder.connectFrom(kClient), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        output->stop();
        const RecordedTone played =
            measureTone(recorder.left(), recorder.frames(), rate, rate / 20);
        EXPECT_NEAR(played.frequency, 1000, 1.0);
        EXPECT_NEAR(played.levelDb, 20 * std::log10(0.5 / std::sqrt(2.0)), 0.1);
    }
}

// The audio server goes away under a playing output, stopped by its user or killed: the output
// reports it lost within a second and stops without waiting on the dead server, and once the
// server is back a new output plays, on a new stream.
TEST_F(JackOutput, AServerThatGoesLosesItsOutputAndANewOnePlaysWhenItIsBack) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        RampSource lostSource;
        auto output = device->makeOutput();
        output->start(kRate, lostSource.callback());
        ASSERT_TRUE(waitUntil([&] { return lostSource.frames.load() > kRate / 10; }));
        EXPECT_FALSE(output->lost());

        server.stop(signal);
        EXPECT_TRUE(waitUntil([&] { return output->lost(); }, 1s)) << "not noticed in time";
        // An output asked for meanwhile is refused in the system's words (where no sound card
        // plays it instead), and the lost one still stops cleanly after that.
        RampSource meanwhileSource;
        auto meanwhile = device->makeOutput();
        try {
            meanwhile->start(kRate, meanwhileSource.callback());
            meanwhile->stop();
        } catch (const platform::DomainError& error) {
            EXPECT_STREQ(error.what(), platform::outputUnreachableError().what());
        }
        const auto stopping = clock_type::now();
        output->stop();
        EXPECT_LT(clock_type::now() - stopping, platform::OutputDevice::closeWait + 500ms);
        EXPECT_FALSE(output->lost()) << "a stopped output plays on no device";

        server.start();
        // The recorder counts from its own start: made after the output's, however long that
        // took on a loaded machine.
        RampSource source;
        auto again = device->makeOutput();
        again->start(kRate, source.callback());
        JackRecorder recorder(kRate);
        ASSERT_EQ(recorder.connectFrom(kClient), 2);
        const auto loudest = [&] {
            float peak = 0;
            for (std::size_t i = 0; i < recorder.frames(); ++i)
                peak = std::max(peak, std::abs(recorder.left()[i]));
            return peak;
        };
        EXPECT_TRUE(waitUntil([&] { return loudest() > 0.5f; }))
            << "the ramp reached the restarted server";
        again->stop();
    }
}

// A step run on a thread of its own, timed; a step that hangs on a held server ends once the
// server goes on (the end of the object waits for it then).
class TimedStep {
public:
    explicit TimedStep(std::function<void()> step)
        : done_(std::async(std::launch::async, [step = std::move(step)] {
              const auto began = clock_type::now();
              step();
              return clock_type::now() - began;
          })) {}
    // How long the step took; nothing when it is still running after `bound`.
    std::optional<clock_type::duration> within(std::chrono::milliseconds bound) {
        if (done_.wait_for(bound) != std::future_status::ready) return std::nullopt;
        return done_.get();
    }

private:
    std::future<clock_type::duration> done_;
};

// The system's error of a start, or nothing when it started.
std::optional<platform::DomainError> startError(platform::AudioOutput& output,
                                                RampSource& source) {
    try {
        output.start(kRate, source.callback());
    } catch (const platform::DomainError& error) {
        return error;
    }
    return std::nullopt;
}

// A server that hangs (stopped with SIGSTOP) sends no shutdown notice and holds every call into
// it: here the opening of the stream for a first start. Nothing waits for that call without
// bound: a second start on the device gives up after openWait, a start on another device after
// the JACK clients' wait (two seconds), both with the unreachable text, and the device's end
// returns at once. Once the server goes on, the held start finds its device ended.
TEST_F(JackOutput, AServerThatHangsHoldsNoStartOrEndWithoutBound) {
    RampSource heldSource, secondSource, elsewhereSource;
    auto held = device->makeOutput();
    auto second = device->makeOutput();
    auto elsewhere = std::make_shared<platform::OutputDevice>()->makeOutput();
    std::optional<platform::DomainError> heldError, secondError, elsewhereError;
    std::optional<TimedStep> heldStart, secondStart, elsewhereStart, end;
    {
        const auto hold = server.freeze();
        heldStart.emplace([&] { heldError = startError(*held, heldSource); });
        std::this_thread::sleep_for(300ms); // it waits inside the server's open now
        secondStart.emplace([&] { secondError = startError(*second, secondSource); });
        elsewhereStart.emplace([&] { elsewhereError = startError(*elsewhere, elsewhereSource); });

        const auto secondTook = secondStart->within(platform::OutputDevice::openWait + 1s);
        ASSERT_TRUE(secondTook) << "a second start waits on the held opening";
        EXPECT_GT(*secondTook, platform::OutputDevice::openWait - 100ms);
        ASSERT_TRUE(secondError);
        EXPECT_STREQ(secondError->what(), platform::outputUnreachableError().what());

        const auto elsewhereTook = elsewhereStart->within(3s);
        ASSERT_TRUE(elsewhereTook) << "a start on another device waits on the held JACK clients";
        ASSERT_TRUE(elsewhereError);
        EXPECT_STREQ(elsewhereError->what(), platform::outputUnreachableError().what());

        end.emplace([&] { device->close(); });
        const auto endTook = end->within(platform::OutputDevice::closeWait + 500ms);
        ASSERT_TRUE(endTook) << "the device's end waits on the held opening";
        EXPECT_LT(*endTook, 100ms) << "nothing was open to close";
        ASSERT_FALSE(heldStart->within(0ms)) << "the server answered while held";
    }
    ASSERT_TRUE(heldStart->within(10s)) << "the held start never returned";
    ASSERT_TRUE(heldError) << "a start on an ended device";
    EXPECT_STREQ(heldError->what(), platform::outputLostError().what());
    EXPECT_FALSE(held->lost());
    JackRecorder recorder(kRate);
    EXPECT_TRUE(waitUntil([&] { return recorder.outputPorts(kClient).empty(); }))
        << "the client the held start opened stays";
}

// The shared stream refuses what it cannot play, keeps nothing of a refused start (its callback
// is released) and plays on: a rate the converter cannot convert (the stream then closes
// again), and a ninth source when eight already play (the mix holds eight).
TEST_F(JackOutput, RefusedStartsKeepNothingAndTheOthersPlayOn) {
    JackRecorder recorder(kRate);
    auto held = std::make_shared<int>(0);
    const platform::RenderCallback keepsHeld = [held](float* const*, uint32_t, uint32_t, bool&) {
        return 0;
    };
    const auto refusal = [&](double rate) -> std::optional<platform::DomainError> {
        try {
            device->makeOutput()->start(rate, keepsHeld);
        } catch (const platform::DomainError& error) {
            return error;
        }
        return std::nullopt;
    };

    const auto oddRate = refusal(44100.5);
    ASSERT_TRUE(oddRate) << "a rate that is not a whole number plays nowhere";
    EXPECT_EQ(oddRate->domain(), platform::outputDomain);
    EXPECT_EQ(oddRate->code(), platform::outputRateUnsupported);
    EXPECT_STREQ(oddRate->what(), platform::noOutputAtRateError(44100.5).what());
    EXPECT_EQ(held.use_count(), 2) << "the refused start keeps no copy of the callback";
    EXPECT_TRUE(recorder.outputPorts(kClient).empty()) << "the stream opened for it closed";

    std::vector<std::unique_ptr<RampSource>> sources;
    std::vector<std::shared_ptr<platform::AudioOutput>> outputs;
    for (std::size_t i = 0; i < platform::OutputMix::capacity; ++i) {
        sources.push_back(std::make_unique<RampSource>());
        outputs.push_back(device->makeOutput());
        outputs.back()->start(kRate, sources.back()->callback());
    }
    const auto ninth = refusal(kRate);
    ASSERT_TRUE(ninth) << "the mix holds eight sources";
    EXPECT_EQ(ninth->domain(), platform::outputDomain);
    EXPECT_EQ(ninth->code(), platform::outputLimitReached);
    EXPECT_STREQ(ninth->what(), platform::outputLimitError(platform::OutputMix::capacity).what());
    EXPECT_EQ(held.use_count(), 2);
    std::vector<uint64_t> before;
    for (const auto& source : sources) before.push_back(source->frames.load());
    EXPECT_TRUE(waitUntil([&] {
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (sources[i]->frames.load() <= before[i]) return false;
        return true;
    })) << "the eight play on";
    for (auto& output : outputs) output->stop();
}

TEST(ManualPullOutput, PullsThroughTheCallbackUntilStopped) {
    RampSource source;
    platform::ManualPullOutput output;
    std::vector<float> left(64), right(64);
    EXPECT_FALSE(output.pull(left.data(), right.data(), 64).rendered) << "not started";
    output.start(kRate, source.callback());
    EXPECT_EQ(output.sampleRate(), kRate);
    const auto cycle = output.pull(left.data(), right.data(), 64);
    EXPECT_TRUE(cycle.rendered);
    EXPECT_EQ(cycle.status, 0);
    EXPECT_EQ(left[5], rampAt(5));
    output.stop();
    EXPECT_FALSE(output.running());
    EXPECT_FALSE(output.pull(left.data(), right.data(), 64).rendered);
    EXPECT_EQ(source.frames.load(), 64u);
}

TEST(ManualPullOutput, ALostDeviceIsReportedAndPullsReachTheCallbackNoMore) {
    RampSource source;
    platform::ManualPullOutput output;
    std::vector<float> left(64), right(64);
    output.start(kRate, source.callback());
    EXPECT_FALSE(output.lost());
    output.loseDevice();
    EXPECT_TRUE(output.lost());
    EXPECT_FALSE(output.pull(left.data(), right.data(), 64).rendered);
    EXPECT_EQ(source.frames.load(), 0u);
    output.stop();
    EXPECT_FALSE(output.running()) << "a lost output still lets its callback go";
}

} // namespace
} // namespace kovix::test
