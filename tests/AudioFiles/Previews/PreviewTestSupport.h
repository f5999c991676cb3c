// What the preview tests share: a stand-in for the caller's main thread, outputs the test pulls
// itself, and the samples of a file as the platform reader delivers them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioFileReader.h"
#include "MainThreadStandIn.h"
#include "ManualPullOutput.h"
#include "PreviewRuntime.h"
#include "PreviewSupport.h"

namespace kovix::test {

// Hands out manual-pull outputs and keeps them for the test.
struct ManualOutputs {
    std::vector<std::shared_ptr<platform::ManualPullOutput>> made;

    platform::AudioOutputFactory factory() {
        return [this] {
            made.push_back(std::make_shared<platform::ManualPullOutput>());
            return made.back();
        };
    }
};

// The system's real output, watched: a test can wait until the preview's queue has stopped it
// (a JACK server must outlive the output's last call).
class WatchedOutput final : public platform::AudioOutput {
public:
    void start(double sampleRate, platform::RenderCallback render) override {
        try {
            inner_->start(sampleRate, std::move(render));
        } catch (...) {
            stopped_.store(true); // a failed start leaves nothing running
            throw;
        }
    }
    void stop() noexcept override {
        inner_->stop();
        stopped_.store(true);
    }
    bool lost() const noexcept override { return inner_->lost(); }
    bool waitUntilStopped(std::chrono::seconds timeout = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!stopped_.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return stopped_.load();
    }

private:
    std::shared_ptr<platform::AudioOutput> inner_ = audio::makeDeviceOutput();
    std::atomic<bool> stopped_{false};
};

// Results delivered to the stand-in main thread; the output made by the factory when given.
inline audio::PreviewEnvironment environment(MainThreadStandIn& main,
                                             platform::AudioOutputFactory makeOutput = {}) {
    audio::PreviewEnvironment result;
    result.deliver = main.executor();
    if (makeOutput) result.makeOutput = std::move(makeOutput);
    return result;
}

// Builds a preview through create() and returns the delivered result.
template <class Preview, class Create>
audio::PreviewResult<Preview> built(MainThreadStandIn& main, Create create) {
    std::optional<audio::PreviewResult<Preview>> result;
    create([&](audio::PreviewResult<Preview> delivered) { result.emplace(std::move(delivered)); });
    EXPECT_TRUE(main.runNext()) << "no result was delivered";
    if (!result)
        return audio::PreviewResult<Preview>(std::make_exception_ptr(std::runtime_error("none")));
    return *result;
}

struct Stereo {
    std::vector<float> left, right;
    std::size_t frames() const { return left.size(); }
};

// The file as the platform reader delivers it (a mono file on both sides).
inline Stereo readFile(const std::filesystem::path& file) {
    auto reader = platform::openAudioFileReader(file);
    const auto channels = reader->channelCount();
    Stereo result;
    std::vector<float> block(channels * 4096);
    std::vector<float*> pointers;
    for (std::uint32_t c = 0; c < channels; ++c) pointers.push_back(block.data() + c * 4096);
    while (const auto n = reader->read(pointers.data(), 4096)) {
        result.left.insert(result.left.end(), pointers[0], pointers[0] + n);
        const float* right = pointers[channels > 1 ? 1 : 0];
        result.right.insert(result.right.end(), right, right + n);
    }
    return result;
}

// Pulls the output in blocks until it has delivered frames frames.
inline Stereo pullFrames(platform::ManualPullOutput& output, std::size_t frames,
                         std::uint32_t block = 512) {
    Stereo result;
    std::vector<float> left(block), right(block);
    while (result.frames() < frames) {
        output.pull(left.data(), right.data(), block);
        result.left.insert(result.left.end(), left.begin(), left.end());
        result.right.insert(result.right.end(), right.begin(), right.end());
    }
    result.left.resize(frames);
    result.right.resize(frames);
    return result;
}

} // namespace kovix::test
