// The base of an audio unit effect as a host drives it: construction from a component
// description, buses, a parameter tree, render resources, an internal render block and a
// full-state dictionary. A unit derives from it and overrides what it provides.
//
// Threads, as hosts use them: construction, allocation, deallocation, reset and format changes
// run on a host control thread, never while the render block runs; the render block runs on the
// host's real-time thread and must follow the rule of RenderTypes.h; the parameter tree may be
// used from any thread; the full state is read and written on a thread the host chooses.
// Errors are thrown (StatusError for OS statuses); the render block returns statuses instead.
#pragma once

#include "AudioUnitBus.h"
#include "ParameterTree.h"
#include "RenderTypes.h"
#include "StateDictionary.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kovix::platform {

// The four-character codes that name a unit to hosts.
struct ComponentDescription {
    std::uint32_t componentType = 0;
    std::uint32_t componentSubType = 0;
    std::uint32_t componentManufacturer = 0;
    std::uint32_t componentFlags = 0;
    std::uint32_t componentFlagsMask = 0;
};

using InstantiationOptions = std::uint32_t;

class AudioUnitBase {
public:
    AudioUnitBase(const ComponentDescription& description, InstantiationOptions options = 0);
    virtual ~AudioUnitBase() = default;
    AudioUnitBase(const AudioUnitBase&) = delete;
    AudioUnitBase& operator=(const AudioUnitBase&) = delete;

    virtual const AudioUnitBusArray& inputBusses() const = 0;
    virtual const AudioUnitBusArray& outputBusses() const = 0;
    virtual std::shared_ptr<ParameterTree> parameterTree() const { return tree_; }
    virtual void setParameterTree(std::shared_ptr<ParameterTree> tree) { tree_ = std::move(tree); }
    // (input channels, output channels) pairs; empty means any.
    virtual std::vector<int> channelCapabilities() const { return {}; }
    virtual double latency() const { return 0; }
    virtual bool canProcessInPlace() const { return false; }

    // The largest frame count of one render call; the host sets it before allocation.
    std::uint32_t maximumFramesToRender() const noexcept { return maximumFramesToRender_; }
    void setMaximumFramesToRender(std::uint32_t frames) noexcept {
        maximumFramesToRender_ = frames;
    }

    // A unit calls the base's version last when allocating and first when deallocating.
    virtual void allocateRenderResources() { renderResourcesAllocated_ = true; }
    virtual void deallocateRenderResources() { renderResourcesAllocated_ = false; }
    virtual void reset() {}
    bool renderResourcesAllocated() const noexcept { return renderResourcesAllocated_; }

    // The block the host calls once per buffer; it must not refer to the unit itself, since
    // the host may hold it longer.
    virtual RenderBlock internalRenderBlock() = 0;

    // The base keeps the component's codes under "type", "subtype" and "manufacturer" and
    // restores nothing from them.
    virtual std::optional<StateDictionary> fullState() const;
    virtual void setFullState(const std::optional<StateDictionary>& state);
    virtual std::optional<StateDictionary> fullStateForDocument() const { return fullState(); }
    virtual void setFullStateForDocument(const std::optional<StateDictionary>& state) {
        setFullState(state);
    }

private:
    ComponentDescription description_;
    std::shared_ptr<ParameterTree> tree_;
    std::uint32_t maximumFramesToRender_ = 512;
    bool renderResourcesAllocated_ = false;
};

} // namespace kovix::platform
