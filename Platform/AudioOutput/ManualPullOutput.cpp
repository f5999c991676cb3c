/*
 * Implements an AudioOutput that the test drives by hand. One mutex guards the callback, the rate
 * and the lost flag. A pull runs the callback while holding the mutex, so a concurrent stop()
 * waits until that cycle has finished.
 */
#include "ManualPullOutput.h"

namespace kovix::platform {

void ManualPullOutput::start(double sampleRate, RenderCallback render) {
    const std::lock_guard lock(mutex_);
    sampleRate_ = sampleRate;
    // A second start replaces the earlier callback.
    render_ = std::move(render);
}

void ManualPullOutput::stop() noexcept {
    RenderCallback released;
    {
        const std::lock_guard lock(mutex_);
        // The swap leaves render_ empty, so running() turns false and later pulls return without
        // rendering.
        released.swap(render_);
    }
    // The callback's captures end here, outside the lock, as they would after a real stop.
}

bool ManualPullOutput::lost() const noexcept {
    const std::lock_guard lock(mutex_);
    return lost_;
}

// The callback is kept, so only stop() releases what it captured.
void ManualPullOutput::loseDevice() {
    const std::lock_guard lock(mutex_);
    lost_ = true;
}

ManualPullOutput::Cycle ManualPullOutput::pull(float* left, float* right, uint32_t frames) {
    float* const channels[2] = {left, right};
    return pull(channels, 2, frames);
}

ManualPullOutput::Cycle ManualPullOutput::pull(float* const* channels, uint32_t channelCount,
                                               uint32_t frames) {
    const std::lock_guard lock(mutex_);
    Cycle cycle;
    // When the output is stopped or lost, the default Cycle comes back with rendered false and the
    // buffers untouched.
    if (!render_ || lost_) return cycle;
    cycle.rendered = true;
    // The callback runs with the mutex held, so it must not call back into this output.
    cycle.status = render_(channels, channelCount, frames, cycle.silence);
    return cycle;
}

bool ManualPullOutput::running() const {
    const std::lock_guard lock(mutex_);
    return static_cast<bool>(render_);
}

double ManualPullOutput::sampleRate() const {
    const std::lock_guard lock(mutex_);
    return sampleRate_;
}

} // namespace kovix::platform
