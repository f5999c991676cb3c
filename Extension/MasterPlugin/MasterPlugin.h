#pragma once

// One instance of the mastering effect as an LV2 plug-in: the effect unit behind the bundle's
// ports (see PluginPorts.h), allocated at the host's rate for one or two channels.
//
// Rules:
// - Construction is the unit's factory: it constructs the unit, sets both bus formats,
//   honours the host's maximum block length (4096 frames when the host gives none) and
//   allocates. It throws when the unit cannot be made or refuses the rate.
// - run() is the host's real-time call: it allocates nothing, takes no lock and logs nothing.
//   Input control ports that changed since the last run become parameter events at the start
//   of the block, so host values pass the engine's store and its clamps (NaN is ignored there).
//   Calls longer than the maximum are split. The input is copied into the output buffers by the
//   unit's input pull, so hosts may alias them. A failing render leaves that part of the output
//   silent; the unit keeps the status for the signal readout. Unconnected ports are allowed:
//   without an input or output there is nothing to pull or nowhere to write, and the rest runs.
// - activate() is the unit's reset; restore (PluginState.h) runs on a host thread, never
//   during run(); save may also run during run(), as LV2 allows. A save before the next run
//   takes the control values that run would send into the unit first (takeUnsentControls), so
//   the saved state holds what the host shows; a value run has sent is never replaced by an
//   older one from a save (SentControls.h).
// - The unit is shared with the plug-in's view, which may keep it after the plug-in is gone;
//   the view lends the unit its main loop through viewLoop() while it is open.
#include "LentScheduler.h"
#include "MasterAudioUnit.h"
#include "PluginPorts.h"
#include "SentControls.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace kovix::plugin {

class MasterPlugin {
public:
    static constexpr std::uint32_t kDefaultMaximumFrames = 4096;
    // Larger host claims are split instead: the scratch buffer stays a sane size.
    static constexpr std::uint32_t kLargestMaximumFrames = 65536;

    // maximumFrames 0 = the host gave none.
    MasterPlugin(double sampleRate, std::uint32_t channels, std::uint32_t maximumFrames);

    void connect(std::uint32_t port, void* data) noexcept;
    void activate();
    void run(std::uint32_t frames) noexcept;

    // After the unit's state was restored from outside: the values the control ports hold at
    // the next run count as sent, so they do not overwrite the restored parameters (hosts may
    // restore before they connect the ports).
    void adoptControlPorts() noexcept { adoptControls_.store(true, std::memory_order_relaxed); }
    // Control values changed since the last run, which that run has not sent yet, written to the
    // unit now; none while restored state is to be adopted. The next run sends them again,
    // which changes nothing. The ports are read atomically here as in run(): the host may write
    // them meanwhile.
    void takeUnsentControls();

    audiounit::MasterAudioUnit& unit() noexcept { return *unit_; }
    const std::shared_ptr<audiounit::MasterAudioUnit>& sharedUnit() const noexcept { return unit_; }
    const std::shared_ptr<LentScheduler>& viewLoop() const noexcept { return viewLoop_; }

private:
    platform::AUStatus pullInput(std::uint32_t frames, platform::AudioBufferList& input) noexcept;
    float controlValue(std::uint32_t port) const noexcept; // a connected control port

    std::uint32_t channels_;
    std::shared_ptr<LentScheduler> viewLoop_;
    std::shared_ptr<audiounit::MasterAudioUnit> unit_;
    platform::RenderBlock render_;
    platform::PullInputBlock pull_;
    std::uint32_t maximumFrames_ = 0;
    std::uint32_t latencyFrames_ = 0;
    double sampleTime_ = 0;

    std::array<const float*, kParameterPortCount> controls_{};
    SentControls sent_;
    std::array<std::uint64_t, kParameterPortCount> addresses_{};
    std::array<platform::RenderEvent, kParameterPortCount> events_{};
    std::atomic<bool> adoptControls_{false};
    float* latency_ = nullptr;
    std::array<const float*, 2> inputs_{};
    std::array<float*, 2> outputs_{};
    std::array<platform::AudioBuffer, 2> buffers_{};
    std::uint32_t pullOffset_ = 0; // frames of the current run already rendered
};

} // namespace kovix::plugin
