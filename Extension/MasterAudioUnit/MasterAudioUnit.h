// The mastering chain as an audio unit effect: one engine kernel behind one input and one
// output bus (mono to mono or stereo to stereo), a flat tree of 159 parameters, a real-time
// render block, the host's saved state and the bridge to the workflow model.
//
// Values: the kernel's automation store is the only holder of parameter values. The tree keeps
// none: its observer writes the store and its provider reads it, so host automation, restored
// state and the window's gestures all land in the same store.
//
// Threads:
// - Construction, allocation, deallocation and reset run on a host control thread, never while
//   the render block runs.
// - The render block runs on the host's real-time thread; it captures only the render
//   resources (not the unit), allocates nothing, takes no lock and reports failures as statuses,
//   also stored in the kernel for the workflow model (renderStatus).
// - The tree's callbacks may run on any thread, also during rendering and allocation; they take
//   no lock and make one engine call each.
// - publish, finishGestures, the readings and the commands belong to the main thread, which
//   also runs the scheduler given at construction.
// - fullState and its setter may run on any one host thread at a time; they share the session
//   snapshot and metadata with the main thread under a lock that the render thread never takes.
//
// Errors: construction throws models::MasterError(allocation) when the engine cannot be made;
// allocation throws platform::StatusError(kAudioUnitErr_FormatNotSupported) for a bus format it
// cannot render and MasterError(allocation) when the engine or scratch buffer cannot be made.
// Nothing else reports an error: unusable saved state is ignored part by part.
#pragma once

#include "AudioUnitBase.h"
#include "MainThreadScheduler.h"
#include "Session.h"

#include "KMEngine.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace kovix::platform {
class PCMBuffer;
}

namespace kovix::audiounit {

class EngineSlot;
class RenderResources;

class MasterAudioUnit final : public platform::AudioUnitBase {
public:
    // Gestures are released through mainThread, which must outlive the unit. The unit must be
    // destroyed on the main thread (it cancels its pending release there).
    MasterAudioUnit(const platform::ComponentDescription& description,
                    std::shared_ptr<platform::MainThreadScheduler> mainThread,
                    platform::InstantiationOptions options = 0);
    ~MasterAudioUnit() override;

    // ---- Buses, tree and render properties
    const platform::AudioUnitBusArray& inputBusses() const override { return *inputs_; }
    const platform::AudioUnitBusArray& outputBusses() const override { return *outputs_; }
    std::shared_ptr<platform::ParameterTree> parameterTree() const override { return tree_; }
    // Ignored: the unit's own tree stays.
    void setParameterTree(std::shared_ptr<platform::ParameterTree>) override {}
    // [1, 1, 2, 2]: mono to mono, stereo to stereo.
    std::vector<int> channelCapabilities() const override { return {1, 1, 2, 2}; }
    // The kernel's look-ahead in seconds at the engine's rate.
    double latency() const override;
    bool canProcessInPlace() const override { return true; }

    // ---- Render resources and render block
    // Makes a new kernel at the output bus's rate and carries every parameter value and the
    // mono, audition-match and analysis flags over to it.
    void allocateRenderResources() override;
    // Keeps the kernel (the tree goes on working); a late render call returns
    // kAudioUnitErr_Uninitialized.
    void deallocateRenderResources() override;
    // Cancels ramps and clears the signal state; parameters stay.
    void reset() override;
    platform::RenderBlock internalRenderBlock() override;

    // ---- Saved state: the base's keys, "KMParameters" (nine numbers) and "KMSession" (bytes)
    std::optional<platform::StateDictionary> fullState() const override;
    void setFullState(const std::optional<platform::StateDictionary>& state) override;
    std::optional<platform::StateDictionary> fullStateForDocument() const override {
        return fullState();
    }
    void setFullStateForDocument(const std::optional<platform::StateDictionary>& state) override {
        setFullState(state);
    }

    // ---- Bridge to the workflow model (main thread)
    // The session last handed over by the model or restored from the host's state.
    std::optional<models::Session> sessionSnapshot() const;
    void setSessionSnapshot(std::optional<models::Session> session);
    // JSON of the last session restored from the host's state; changes only on such a restore.
    std::optional<platform::StateBytes> metadata() const;

    // A copy with every automation-backed field re-read from the engine.
    models::Session readSession(const models::Session& session) const;
    // Sends every automation value that differs between the two sessions to the host as a
    // gesture (touch once per address, then the value, which also reaches the engine) and
    // re-arms the release 0.3 s later, changes or not. Addresses go out in ascending order.
    void publish(const models::Session& current, const models::Session& previous);
    // Releases every open gesture at the engine's current values.
    void finishGestures();

    void setMonitorMono(bool on);
    void setAuditionMatch(bool on);
    void startAnalysis();
    void stopAnalysis();
    void resetMeters();

    // Readings of the engine, unchanged (any thread).
    std::uint64_t parameterRevision() const;
    std::uint64_t processedFrames() const;
    float inputPeak() const;
    std::int32_t renderStatus() const;
    std::array<float, 64> spectrum() const;
    std::array<float, 16> dynamicEQ() const;
    float truePeak() const;
    float correlation() const;
    KMAnalysis analysis() const;
    float reduction() const;
    float outputRMS() const;
    float outputLUFS() const;
    float outputPeak() const;

private:
    void applyToTree(const models::Session& session);
    // Allocation after the format check: new engine, carried values, scratch, published slot.
    void makeRenderResources(const platform::AudioFormat& format);
    // The engine's stored value at a parameter's address.
    float storedValue(std::uint64_t address) const;
    void sendGesture(const platform::AudioUnitParameter& parameter, float value,
                     platform::ParameterEventType type);

    std::shared_ptr<platform::AudioUnitBus> inBus_;
    std::shared_ptr<platform::AudioUnitBus> outBus_;
    std::unique_ptr<platform::AudioUnitBusArray> inputs_;
    std::unique_ptr<platform::AudioUnitBusArray> outputs_;
    std::shared_ptr<EngineSlot> dsp_; // the tree's callbacks hold it weakly
    // Written on the main thread, read by allocation on a host thread.
    std::atomic<bool> analysisRequested_{false};
    std::atomic<bool> auditionMatch_{false};
    std::atomic<bool> monitorMono_{false};
    std::shared_ptr<platform::PCMBuffer> scratch_;
    std::shared_ptr<RenderResources> renderResources_;
    std::shared_ptr<platform::ParameterTree> tree_;

    // The document shared between the host's state thread and the main thread.
    mutable std::mutex documentLock_;
    std::optional<platform::StateBytes> metadata_;
    std::optional<models::Session> sessionSnapshot_;

    // Main thread only.
    std::shared_ptr<platform::MainThreadScheduler> mainThread_;
    std::set<std::uint64_t> touched_;
    std::shared_ptr<platform::ScheduledWork> releaseWork_;
};

} // namespace kovix::audiounit
