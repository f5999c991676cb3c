#pragma once

// A small offline LV2 host on liblilv, shared by the plug-in tests and the peer benchmark: it
// loads a plug-in by URI, gives it the features real hosts give (URID map and unmap, options
// with the block lengths, bounded block length), connects every port (empty atom sequences
// included: some limiters pass audio through untouched while theirs are unconnected), sets
// controls by symbol, and runs a whole signal through it at a chosen block size, timing only
// run(). Errors (unknown URI or symbol, a required feature or port kind it cannot serve, a
// WAV it cannot read) throw std::runtime_error. Single-threaded; allocates freely, but
// nothing between the clock reads around run().

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kovix::lv2host {

// Non-interleaved audio at one sample rate.
struct Audio {
    double sampleRate = 48000;
    std::vector<std::vector<float>> channels;
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

Audio readWav(const std::string& path);
void writeFloatWav(const std::string& path, const Audio& audio);

// URIs mapped to stable integers for the life of the host.
class UridMap {
public:
    UridMap();
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;
    uint32_t map(const char* uri);
    const char* unmap(uint32_t urid) const;
    const LV2_Feature* mapFeature() const { return &mapFeature_; }
    const LV2_Feature* unmapFeature() const { return &unmapFeature_; }
    LV2_URID_Map* uridMap() { return &map_; }
    LV2_URID_Unmap* uridUnmap() { return &unmap_; }

private:
    std::map<std::string, uint32_t> ids_;
    std::vector<const char*> uris_; // keys of ids_, whose nodes never move
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
    LV2_Feature mapFeature_;
    LV2_Feature unmapFeature_;
};

// One lilv world: the plug-ins on LV2_PATH (or lilv's default folders).
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    LilvWorld* lilv() const { return world_; }
    const LilvPlugin* plugin(const std::string& uri) const; // null when not installed
    UridMap& urids() { return urids_; }

private:
    LilvWorld* world_;
    UridMap urids_;
};

struct RunResult {
    Audio output;
    double runNanoseconds = 0; // inside run() only
};

class Plugin {
public:
    // The host promises blocks of at most maxBlock frames; with announceMaxBlock false it says
    // nothing about block lengths, as some hosts do.
    Plugin(World& world, const std::string& uri, double sampleRate, uint32_t maxBlock,
           bool announceMaxBlock = true);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // By symbol; throws for an unknown symbol. control() reads input and output controls.
    void setControl(const std::string& symbol, float value);
    float control(const std::string& symbol) const;
    bool hasPort(const std::string& symbol) const;
    // The value of the port that reports latency (after a run), or 0 when there is none.
    float latency() const;
    size_t audioInputs() const { return audioIn_.size(); }
    size_t audioOutputs() const { return audioOut_.size(); }

    // Runs the whole input (channels = audio inputs) in blocks of at most `block` frames.
    // With `inPlace` the outputs share the input buffers, as hosts that alias them do.
    RunResult process(const Audio& input, uint32_t block, bool inPlace = false);

    LilvInstance* instance() const { return instance_; }
    const LilvPlugin* description() const { return plugin_; }

private:
    struct Port;
    void resetAtomOutputs();

    World& world_;
    const LilvPlugin* plugin_;
    LilvInstance* instance_ = nullptr;
    uint32_t maxBlock_;
    std::vector<Port> ports_;
    std::vector<uint32_t> audioIn_, audioOut_, atomOut_;
    int latencyPort_ = -1;
    std::vector<std::vector<float>> inBuffers_, outBuffers_;
    struct Options;
    std::unique_ptr<Options> options_;
};

} // namespace kovix::lv2host
