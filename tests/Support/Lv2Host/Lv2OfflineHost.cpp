/*
 * Reads and writes WAV files through libsndfile, maps URIs to integer ids for plug-ins, and hosts
 * one LV2 plug-in offline through lilv. A World loads every installed bundle and holds the
 * UridMap. A Plugin finds itself in a World, checks that its required features are among those
 * this host offers, sorts its ports, instantiates, connects its control and atom ports once, and
 * activates. process then feeds an Audio through in blocks, connecting the audio ports to fixed
 * buffers, and collects the output and the time spent in run. Plugin keeps a reference to its
 * World, which must outlive it.
 */
#include "Lv2OfflineHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace kovix::lv2host {

namespace {

std::runtime_error failure(const std::string& what) {
    return std::runtime_error("lv2host: " + what);
}

} // namespace

// ---- WAV files ---------------------------------------------------------------------------

Audio readWav(const std::string& path) {
    // libsndfile returns frames interleaved; they are split into one vector per channel.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw failure("cannot read " + path + ": " + sf_strerror(nullptr));
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    // A file that yields fewer frames than its header states is treated as an error, not as
    // shorter audio.
    if (got != info.frames) throw failure("short read of " + path);
    Audio audio;
    audio.sampleRate = info.samplerate;
    audio.channels.assign(info.channels, std::vector<float>(info.frames));
    // Frame f of channel c sits at f * channels + c: in stereo, frame 3 of the right channel is
    // index 7.
    for (sf_count_t f = 0; f < info.frames; ++f)
        for (int c = 0; c < info.channels; ++c)
            audio.channels[c][f] = interleaved[f * info.channels + c];
    return audio;
}

void writeFloatWav(const std::string& path, const Audio& audio) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.sampleRate);
    info.channels = static_cast<int>(audio.channels.size());
    // Always written as 32-bit float samples, with the channel count taken from the Audio.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw failure("cannot write " + path + ": " + sf_strerror(nullptr));
    std::vector<float> interleaved(audio.frames() * info.channels);
    for (size_t f = 0; f < audio.frames(); ++f)
        for (int c = 0; c < info.channels; ++c)
            interleaved[f * info.channels + c] = audio.channels[c][f];
    const sf_count_t put = sf_writef_float(file, interleaved.data(), audio.frames());
    // The sf_close result is checked too, so a failure while the file is being finished is
    // reported as well.
    if (sf_close(file) != 0 || put != static_cast<sf_count_t>(audio.frames()))
        throw failure("incomplete write of " + path);
}

// ---- URIDs ---------------------------------------------------------------------------------

UridMap::UridMap() {
    // Both handles point to this object, which must stay at its address while a plug-in holds the
    // features. The lambdas capture nothing, so they convert to the plain C function pointers that
    // LV2 expects.
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UridMap*>(handle)->map(uri);
    };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<UridMap*>(handle)->unmap(urid);
    };
    mapFeature_ = {LV2_URID__map, &map_};
    unmapFeature_ = {LV2_URID__unmap, &unmap_};
}

uint32_t UridMap::map(const char* uri) {
    // Ids start at 1, because 0 is not a valid URID. The first new URI gets 1, the next gets 2,
    // and a URI mapped again returns its existing id.
    const auto [entry, added] = ids_.try_emplace(uri, static_cast<uint32_t>(uris_.size() + 1));
    if (added) uris_.push_back(entry->first.c_str());
    return entry->second;
}

const char* UridMap::unmap(uint32_t urid) const {
    // 0 or any id never handed out gives nullptr.
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1] : nullptr;
}

// ---- World ---------------------------------------------------------------------------------

World::World() : world_(lilv_world_new()) {
    lilv_world_load_all(world_);
}

World::~World() {
    lilv_world_free(world_);
}

const LilvPlugin* World::plugin(const std::string& uri) const {
    LilvNode* node = lilv_new_uri(world_, uri.c_str());
    // nullptr when no installed plug-in has this URI; the node is needed only for the lookup.
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return found;
}

// ---- Plugin --------------------------------------------------------------------------------

enum class PortKind { audioIn, audioOut, controlIn, controlOut, atomIn, atomOut, unused };

struct Plugin::Port {
    std::string symbol;
    PortKind kind = PortKind::unused;
    float value = 0;                  // control ports
    // Stored as uint64_t so that the atom data is 8-byte aligned.
    std::vector<uint64_t> atomBuffer; // atom ports, 8-byte aligned
};

// Created on the heap, so the option values, the option list and the feature array the instance is
// given stay at fixed addresses for the instance's life.
struct Plugin::Options {
    int32_t minBlock = 1, maxBlock = 0, nominalBlock = 0;
    float sampleRate = 0;
    // At most four entries are added; the fifth stays zeroed and ends the list.
    LV2_Options_Option list[5]{};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, list};
    LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // At most four slots are set; the last stays null and ends the array. Without
    // announceMaxBlock, slot 3 is null and ends it one slot earlier.
    const LV2_Feature* features[5]{};
};

namespace {

constexpr size_t kAtomBytes = 8192;

// Owns every node it creates and frees them at the end of its scope; the pointers it returns are
// valid only while it lives.
class Nodes {
public:
    explicit Nodes(LilvWorld* world) : world_(world) {}
    ~Nodes() {
        for (auto* node : nodes_) lilv_node_free(node);
    }
    const LilvNode* operator()(const char* uri) {
        return nodes_.emplace_back(lilv_new_uri(world_, uri));
    }

private:
    LilvWorld* world_;
    std::vector<LilvNode*> nodes_;
};

} // namespace

Plugin::Plugin(World& world, const std::string& uri, double sampleRate, uint32_t maxBlock,
               bool announceMaxBlock)
    : world_(world),
      plugin_(world.plugin(uri)),
      maxBlock_(maxBlock),
      options_(std::make_unique<Options>()) {
    if (!plugin_) throw failure("plug-in not installed: " + uri);
    Nodes nodes(world.lilv());
    UridMap& urids = world.urids();

    auto& options = *options_;
    options.maxBlock = static_cast<int32_t>(maxBlock);
    options.nominalBlock = static_cast<int32_t>(maxBlock);
    options.sampleRate = static_cast<float>(sampleRate);
    const uint32_t intType = urids.map(LV2_ATOM__Int);
    LV2_Options_Option* next = options.list;
    // Writes at next and advances it; there are at most four calls, which leaves list[4] as the
    // terminator.
    const auto add = [&](const char* key, uint32_t size, uint32_t type, const void* value) {
        *next++ = {LV2_OPTIONS_INSTANCE, 0, urids.map(key), size, type, value};
    };
    if (announceMaxBlock) {
        add(LV2_BUF_SIZE__minBlockLength, sizeof(int32_t), intType, &options.minBlock);
        add(LV2_BUF_SIZE__maxBlockLength, sizeof(int32_t), intType, &options.maxBlock);
        add(LV2_BUF_SIZE__nominalBlockLength, sizeof(int32_t), intType, &options.nominalBlock);
    }
    add("http://lv2plug.in/ns/ext/parameters#sampleRate", sizeof(float), urids.map(LV2_ATOM__Float),
        &options.sampleRate);
    options.features[0] = urids.mapFeature();
    options.features[1] = urids.unmapFeature();
    options.features[2] = &options.optionsFeature;
    options.features[3] = announceMaxBlock ? &options.bounded : nullptr;

    LilvNodes* required = lilv_plugin_get_required_features(plugin_);
    // A single required feature that is not offered aborts construction, with the list freed
    // before the throw.
    LILV_FOREACH(nodes, i, required) {
        const std::string feature = lilv_node_as_uri(lilv_nodes_get(required, i));
        const bool served =
            std::any_of(std::begin(options.features), std::end(options.features) - 1,
                        [&](const LV2_Feature* f) { return f && feature == f->URI; });
        if (!served) {
            lilv_nodes_free(required);
            throw failure(uri + " requires " + feature);
        }
    }
    lilv_nodes_free(required);

    const LilvNode* inputClass = nodes(LV2_CORE__InputPort);
    const LilvNode* audioClass = nodes(LV2_CORE__AudioPort);
    const LilvNode* controlClass = nodes(LV2_CORE__ControlPort);
    const LilvNode* atomClass = nodes(LV2_ATOM__AtomPort);
    const LilvNode* optional = nodes(LV2_CORE__connectionOptional);
    const LilvNode* reportsLatency = nodes(LV2_CORE__reportsLatency);
    const LilvNode* latencyDesignation = nodes(LV2_CORE__latency);

    const uint32_t count = lilv_plugin_get_num_ports(plugin_);
    ports_.resize(count);
    // Lilv gives NaN for a port without a default; such control ports start at 0 instead.
    std::vector<float> defaults(count, 0.0f), minima(count), maxima(count);
    lilv_plugin_get_port_ranges_float(plugin_, minima.data(), maxima.data(), defaults.data());
    for (uint32_t index = 0; index < count; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, index);
        Port& p = ports_[index];
        p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, port));
        // Any port that is not an input is treated as an output.
        const bool input = lilv_port_is_a(plugin_, port, inputClass);
        if (lilv_port_is_a(plugin_, port, audioClass)) {
            p.kind = input ? PortKind::audioIn : PortKind::audioOut;
            (input ? audioIn_ : audioOut_).push_back(index);
        } else if (lilv_port_is_a(plugin_, port, controlClass)) {
            p.kind = input ? PortKind::controlIn : PortKind::controlOut;
            p.value = std::isnan(defaults[index]) ? 0.0f : defaults[index];
            // If more than one control port qualifies, the last one in index order is used.
            if (lilv_port_has_property(plugin_, port, reportsLatency) ||
                lilv_port_has_property(plugin_, port, latencyDesignation))
                latencyPort_ = static_cast<int>(index);
        } else if (lilv_port_is_a(plugin_, port, atomClass)) {
            p.kind = input ? PortKind::atomIn : PortKind::atomOut;
            p.atomBuffer.assign(kAtomBytes / sizeof(uint64_t), 0);
            if (!input) atomOut_.push_back(index);
        } else if (!lilv_port_has_property(plugin_, port, optional)) {
            throw failure(uri + ": port " + p.symbol + " is of a kind this host cannot connect");
        }
    }
    // Without a latency property, the output port designated for latency is used, if there is one.
    if (latencyPort_ < 0) {
        const LilvPort* designated = lilv_plugin_get_port_by_designation(
            plugin_, nodes(LV2_CORE__OutputPort), latencyDesignation);
        if (designated) latencyPort_ = static_cast<int>(lilv_port_get_index(plugin_, designated));
    }

    instance_ = lilv_plugin_instantiate(plugin_, sampleRate, options.features);
    if (!instance_) throw failure("instantiate failed: " + uri);

    // Sized to maxBlock, which process never exceeds, so the same buffers serve every block.
    inBuffers_.assign(audioIn_.size(), std::vector<float>(maxBlock));
    outBuffers_.assign(audioOut_.size(), std::vector<float>(maxBlock));
    const uint32_t sequence = urids.map(LV2_ATOM__Sequence);
    for (uint32_t index = 0; index < count; ++index) {
        Port& p = ports_[index];
        switch (p.kind) {
            case PortKind::controlIn:
            case PortKind::controlOut:
                lilv_instance_connect_port(instance_, index, &p.value);
                break;
            case PortKind::atomIn: {
                auto* atom = reinterpret_cast<LV2_Atom_Sequence*>(p.atomBuffer.data());
                // A size equal to the sequence body alone means a sequence with no events.
                atom->atom = {sizeof(LV2_Atom_Sequence_Body), sequence}; // empty: no events
                lilv_instance_connect_port(instance_, index, atom);
                break;
            }
            case PortKind::atomOut:
                lilv_instance_connect_port(instance_, index, p.atomBuffer.data());
                break;
            case PortKind::unused:
                lilv_instance_connect_port(instance_, index, nullptr);
                break;
            default:
                // Audio ports are connected in process, where in place decides which buffers the
                // outputs use.
                break; // audio ports are connected per run
        }
    }
    // Activated only after every non-audio port is connected.
    lilv_instance_activate(instance_);
}

Plugin::~Plugin() {
    if (!instance_) return;
    // Deactivated before it is freed, matching the activate in the constructor.
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
}

void Plugin::setControl(const std::string& symbol, float value) {
    for (auto& port : ports_)
        if (port.symbol == symbol && port.kind == PortKind::controlIn) {
            // The plug-in reads this float through its connected port, so the new value takes
            // effect at the next run.
            port.value = value;
            return;
        }
    // Output controls are not matched here, so setting one throws.
    throw failure("no input control " + symbol);
}

float Plugin::control(const std::string& symbol) const {
    for (const auto& port : ports_)
        if (port.symbol == symbol &&
            (port.kind == PortKind::controlIn || port.kind == PortKind::controlOut))
            return port.value;
    throw failure("no control " + symbol);
}

bool Plugin::hasPort(const std::string& symbol) const {
    return std::any_of(ports_.begin(), ports_.end(),
                       [&](const Port& p) { return p.symbol == symbol; });
}

float Plugin::latency() const {
    // The value the plug-in last wrote, or 0 when it has no latency port.
    return latencyPort_ < 0 ? 0.0f : ports_[latencyPort_].value;
}

// Before each run, an output atom's size is set to its capacity for the plug-in to fill: 8192
// minus the 8-byte header gives 8184.
void Plugin::resetAtomOutputs() {
    const uint32_t chunk = world_.urids().map(LV2_ATOM__Chunk);
    for (uint32_t index : atomOut_) {
        auto* atom = reinterpret_cast<LV2_Atom*>(ports_[index].atomBuffer.data());
        *atom = {static_cast<uint32_t>(kAtomBytes - sizeof(LV2_Atom)),
                 chunk}; // capacity for the plug-in
    }
}

RunResult Plugin::process(const Audio& input, uint32_t block, bool inPlace) {
    if (input.channels.size() != audioIn_.size())
        throw failure("channel count differs from the audio inputs");
    // A longer block would overrun the buffers that were sized to maxBlock.
    if (block == 0 || block > maxBlock_) throw failure("block size outside 1..maximum");
    if (inPlace && audioIn_.size() != audioOut_.size())
        throw failure("in place needs as many outputs as inputs");
    // The buffer addresses never change, so the ports are connected once per call rather than once
    // per block.
    for (size_t c = 0; c < audioIn_.size(); ++c)
        lilv_instance_connect_port(instance_, audioIn_[c], inBuffers_[c].data());
    for (size_t c = 0; c < audioOut_.size(); ++c)
        lilv_instance_connect_port(instance_, audioOut_[c],
                                   (inPlace ? inBuffers_ : outBuffers_)[c].data());

    RunResult result;
    result.output.sampleRate = input.sampleRate;
    result.output.channels.assign(audioOut_.size(), std::vector<float>(input.frames()));
    const auto& produced = inPlace ? inBuffers_ : outBuffers_;
    std::chrono::steady_clock::duration inRun{};
    // The final block is shorter: 1000 frames with block 256 run as 256, 256, 256 and 232.
    for (size_t start = 0; start < input.frames(); start += block) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, input.frames() - start));
        for (size_t c = 0; c < audioIn_.size(); ++c)
            std::copy_n(input.channels[c].begin() + start, n, inBuffers_[c].begin());
        resetAtomOutputs();
        const auto before = std::chrono::steady_clock::now();
        lilv_instance_run(instance_, n);
        // Only the time inside run is summed, not the copying around it.
        inRun += std::chrono::steady_clock::now() - before;
        for (size_t c = 0; c < audioOut_.size(); ++c)
            std::copy_n(produced[c].begin(), n, result.output.channels[c].begin() + start);
    }
    result.runNanoseconds = std::chrono::duration<double, std::nano>(inRun).count();
    return result;
}

} // namespace kovix::lv2host
