// The workflow model's file side on virtual time: scripted panels that log every request, a
// temporary preset root, previews through manual-pull outputs, and a hand-over that lets the
// test wait for work finished on other threads instead of sleeping.
#pragma once

#include "FixtureFolder.h"
#include "ManualMainLoop.h"
#include "ManualPullOutput.h"
#include "MasterModel.h"
#include "References.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kovix::workflow::test {

// Answers panels from a script, in order; an exhausted script cancels. Every request is kept.
// `whileOpen` runs inside each panel, as events that a modal panel's own loop delivers.
class ScriptedPanels final : public FilePanels {
public:
    std::vector<PanelRequest> requests;
    std::deque<std::vector<std::filesystem::path>> answers;
    std::function<void()> whileOpen;

    void answer(std::vector<std::filesystem::path> files) { answers.push_back(std::move(files)); }

    std::vector<std::filesystem::path> open(const PanelRequest& request) override {
        requests.push_back(request);
        if (whileOpen) whileOpen();
        return next();
    }
    std::optional<std::filesystem::path> save(const PanelRequest& request) override {
        requests.push_back(request);
        if (whileOpen) whileOpen();
        auto files = next();
        if (files.empty()) return std::nullopt;
        return files.front();
    }

private:
    std::vector<std::filesystem::path> next() {
        if (answers.empty()) return {};
        auto files = std::move(answers.front());
        answers.pop_front();
        return files;
    }
};

// Holds what other threads hand to the main thread until the test settles, then runs it on the
// virtual-time loop one function at a time, in the order it arrived, and stops as soon as the
// awaited state holds. A completion that a finished job starts (a preview build) therefore never
// lands in the same settle, however fast its thread is: what a test sees after a settle does not
// depend on scheduling.
//
// The held work is shared with the executors handed out, so a build that arrives after the test
// has ended finds it alive. What is still held when the process ends (a preview never delivered)
// is released then, by whichever queue thread lets go of it last, while the preview machinery
// ends in its own order (PreviewRuntime.h).
class WakingHandOver {
public:
    explicit WakingHandOver(std::shared_ptr<ManualMainLoop> loop)
        : loop_(std::move(loop)), state_(std::make_shared<State>()) {}
    WakingHandOver(const WakingHandOver&) = delete;
    WakingHandOver& operator=(const WakingHandOver&) = delete;

    platform::Executor executor() {
        return [state = state_](std::function<void()> work) {
            {
                const std::lock_guard lock(state->mutex);
                state->held.push_back(std::move(work));
            }
            state->arrived.notify_all();
        };
    }
    // Runs the loop's pending work, then held functions one by one until done() holds; false
    // after 30 s without it.
    bool settle(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        loop_->runPending();
        while (!done()) {
            std::function<void()> work;
            {
                std::unique_lock lock(state_->mutex);
                if (!state_->arrived.wait_until(lock, deadline,
                                                [&] { return !state_->held.empty(); }))
                    return false;
                work = std::move(state_->held.front());
                state_->held.pop_front();
            }
            ++delivered_;
            loop_->post(std::move(work));
            loop_->runPending();
        }
        return true;
    }

    // How many handed-over functions have run so far.
    std::uint64_t delivered() const { return delivered_; }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable arrived;
        std::deque<std::function<void()>> held;
    };
    std::shared_ptr<ManualMainLoop> loop_;
    std::shared_ptr<State> state_;
    std::uint64_t delivered_ = 0;
};

// An application model whose file side is the test's.
struct FileFixture {
    kovix::test::FixtureFolder folder;
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    WakingHandOver handOver{loop};
    // Made on the preview queues; shared, so a build that outlives the test still finds it.
    struct Outputs {
        std::mutex mutex;
        std::vector<std::shared_ptr<platform::ManualPullOutput>> made;
    };
    std::shared_ptr<Outputs> outputs = std::make_shared<Outputs>();
    std::unique_ptr<MasterModel> model;

    explicit FileFixture(std::shared_ptr<audiounit::MasterAudioUnit> unit = nullptr) {
        std::filesystem::create_directory(folder / "Presets");
        model = makeModel(std::move(unit));
    }
    std::unique_ptr<MasterModel> makeModel(std::shared_ptr<audiounit::MasterAudioUnit> unit = {}) {
        return std::make_unique<MasterModel>(loop, std::move(unit), services());
    }
    // The file side the models of this fixture get, for a test to change before making one.
    FileServices services() {
        FileServices files;
        files.panels = panels;
        files.presetRoot = folder / "Presets";
        files.deliver = handOver.executor();
        files.makeOutput = [outputs = outputs] {
            const std::lock_guard lock(outputs->mutex);
            outputs->made.push_back(std::make_shared<platform::ManualPullOutput>());
            return outputs->made.back();
        };
        return files;
    }

    // Waits until the model's job has delivered its outcome.
    bool finishJob(MasterModel& m) {
        return handOver.settle([&] { return !m.busy(); });
    }
    bool finishJob() { return finishJob(*model); }
    // Waits until no preview is being built.
    bool finishBuild(MasterModel& m) {
        return handOver.settle([&] { return !m.startingPlayback(); });
    }
    bool finishBuild() { return finishBuild(*model); }

    std::size_t outputCount() {
        const std::lock_guard lock(outputs->mutex);
        return outputs->made.size();
    }
    // Pulls cycles of the newest output; returns the largest magnitude of the left channel.
    float pull(int cycles = 1, std::uint32_t frames = 512) {
        std::shared_ptr<platform::ManualPullOutput> output;
        {
            const std::lock_guard lock(outputs->mutex);
            if (outputs->made.empty()) {
                ADD_FAILURE() << "no output to pull";
                return 0;
            }
            output = outputs->made.back();
        }
        std::vector<float> left(frames), right(frames);
        float loudest = 0;
        for (int i = 0; i < cycles; ++i) {
            output->pull(left.data(), right.data(), frames);
            for (const float sample : left) loudest = std::max(loudest, std::abs(sample));
        }
        return loudest;
    }
};

// A song of 1.5 s, made and imported into `model`, its preview built.
inline void importSong(FileFixture& f, MasterModel& model) {
    const auto song = f.folder / "Song.wav";
    if (!std::filesystem::exists(song)) kovix::test::run(kovix::test::musicLike(1.5, 44100, song));
    f.panels->answer({song});
    model.importAudio(false);
    EXPECT_TRUE(f.finishJob(model));
    EXPECT_TRUE(f.finishBuild(model));
    EXPECT_FALSE(model.error());
}

// Saves what `model` holds as the package `name` in the test's folder.
inline std::filesystem::path savedPackage(FileFixture& f, MasterModel& model,
                                          const std::string& name) {
    const auto package = f.folder / name;
    f.panels->answer({package});
    model.saveProject();
    EXPECT_TRUE(f.finishJob(model));
    EXPECT_FALSE(model.error());
    return package;
}

inline std::filesystem::path sine(const kovix::test::FixtureFolder& folder, const std::string& name,
                                  const std::string& options, double seconds) {
    const auto file = folder / name;
    kovix::test::soxSynth(file, options, std::to_string(seconds) + " sine 440 gain -12");
    return file;
}

} // namespace kovix::workflow::test
