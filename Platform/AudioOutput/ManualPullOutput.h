// An audio output without a device or thread of its own, for deterministic tests: the test
// pulls each cycle itself, standing in for the platform's audio thread, through the very
// callback a real output would call.
//
// It keeps the AudioOutput rules: start() never fails; once stop() has returned no pull reaches
// the callback again and the callback has been released. loseDevice() plays a device that went
// away: lost() turns true and pulls reach the callback no more. A pull and a stop may run on two
// threads at once; a lock between them stands in for the real output's guarantee that stopping
// waits for the running cycle (this driver is never used on a real-time thread).
#pragma once

#include <mutex>

#include "AudioOutput.h"

namespace kovix::platform {

class ManualPullOutput final : public AudioOutput {
public:
    struct Cycle {
        bool rendered = false; // false: not running, nothing was written
        bool silence = false;  // the flag as the callback left it (starts false)
        int32_t status = 0;    // the callback's result
    };

    void start(double sampleRate, RenderCallback render) override;
    void stop() noexcept override;
    bool lost() const noexcept override;
    void loseDevice();

    // One cycle of a two-channel output.
    Cycle pull(float* left, float* right, uint32_t frames);
    // One cycle with any channel list, to show how the callback treats a wrong one.
    Cycle pull(float* const* channels, uint32_t channelCount, uint32_t frames);

    bool running() const;
    double sampleRate() const;

private:
    mutable std::mutex mutex_;
    RenderCallback render_;
    double sampleRate_ = 0;
    bool lost_ = false;
};

} // namespace kovix::platform
