#include "MasterPlugin.h"

#include "ParameterTable.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace kovix::plugin {

namespace {

// The component codes the unit is made under ('aufx', 'kvxm', 'Kovx').
constexpr platform::ComponentDescription kComponent{0x61756678u, 0x6b76786du, 0x4b6f7678u, 0, 0};

} // namespace

MasterPlugin::MasterPlugin(double sampleRate, std::uint32_t channels, std::uint32_t maximumFrames)
    : channels_(channels),
      viewLoop_(std::make_shared<LentScheduler>()),
      unit_(std::make_shared<audiounit::MasterAudioUnit>(kComponent, viewLoop_)) {
    const auto format = platform::standardFormat(sampleRate, channels);
    unit_->inputBusses()[0].setFormat(format);
    unit_->outputBusses()[0].setFormat(format);
    maximumFrames_ =
        maximumFrames == 0 ? kDefaultMaximumFrames : std::min(maximumFrames, kLargestMaximumFrames);
    unit_->setMaximumFramesToRender(maximumFrames_);
    unit_->allocateRenderResources();
    render_ = unit_->internalRenderBlock();
    pull_ = [this](platform::RenderActionFlags*, const platform::AudioTimeStamp&,
                   std::uint32_t frames, std::int64_t,
                   platform::AudioBufferList& input) { return pullInput(frames, input); };
    latencyFrames_ = static_cast<std::uint32_t>(std::lround(unit_->latency() * sampleRate));

    const auto parameters = audiounit::parameterDescriptions();
    for (std::uint32_t i = 0; i < kParameterPortCount; ++i)
        addresses_[i] = parameters[i].spec.address;
}

void MasterPlugin::connect(std::uint32_t port, void* data) noexcept {
    if (port < kParameterPortCount) {
        controls_[port] = static_cast<const float*>(data);
    } else if (port == kLatencyPort) {
        latency_ = static_cast<float*>(data);
    } else if (port < audioInputPort(channels_)) {
        inputs_[port - audioInputPort(0)] = static_cast<const float*>(data);
    } else if (port < portCount(channels_)) {
        outputs_[port - audioOutputPort(channels_, 0)] = static_cast<float*>(data);
    }
}

void MasterPlugin::activate() {
    unit_->reset();
}

platform::AUStatus MasterPlugin::pullInput(std::uint32_t frames,
                                           platform::AudioBufferList& input) noexcept {
    for (std::uint32_t c = 0; c < input.bufferCount; ++c) {
        const float* source = inputs_[c] + pullOffset_;
        // The host may hand the same buffer as input and output: then the input is already there.
        if (input.buffers[c].data != source)
            std::memmove(input.buffers[c].data, source, frames * sizeof(float));
    }
    return platform::noErr;
}

// The host may write a port while a save reads it on another thread, so run() and the save both
// read it as an atomic; relaxed, it is the same plain load on the processors this runs on.
float MasterPlugin::controlValue(std::uint32_t port) const noexcept {
    static_assert(std::atomic_ref<float>::is_always_lock_free);
    return std::atomic_ref<float>(*const_cast<float*>(controls_[port]))
        .load(std::memory_order_relaxed);
}

void MasterPlugin::takeUnsentControls() {
    if (adoptControls_.load(std::memory_order_relaxed))
        return; // the restored state holds the truth
    const auto& tree = *unit_->parameterTree();
    for (std::uint32_t i = 0; i < kParameterPortCount; ++i) {
        if (!controls_[i]) continue;
        const SentControls::Word before = sent_.snapshot(i);
        const float value = controlValue(i);
        if (SentControls::holds(before, std::bit_cast<std::uint32_t>(value))) continue;
        if (const auto* parameter = tree.parameter(addresses_[i])) parameter->setValue(value);
        sent_.settle(i, before);
    }
}

// Real-time: everything used here was made at construction.
void MasterPlugin::run(std::uint32_t frames) noexcept {
    const platform::RenderEvent* head = nullptr;
    const platform::RenderEvent** tail = &head;
    const bool adopt = adoptControls_.exchange(false, std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < kParameterPortCount; ++i) {
        if (!controls_[i]) continue;
        const float value = controlValue(i);
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        if (SentControls::holds(sent_.current(i), bits)) continue;
        sent_.markSent(i, bits);
        if (adopt) continue; // the restored state holds the truth
        events_[i] = {nullptr,
                      platform::AUEventSampleTimeImmediate,
                      platform::RenderEventType::parameter,
                      addresses_[i],
                      value,
                      0};
        *tail = &events_[i];
        tail = &events_[i].next;
    }

    const bool inputConnected =
        std::all_of(inputs_.begin(), inputs_.begin() + channels_, [](auto p) { return p; });
    // At least one render call, so that a run of 0 frames still applies the control changes.
    std::uint32_t done = 0;
    do {
        const std::uint32_t n = std::min(frames - done, maximumFrames_);
        for (std::uint32_t c = 0; c < channels_; ++c)
            buffers_[c] = {1, n * static_cast<std::uint32_t>(sizeof(float)),
                           outputs_[c] ? outputs_[c] + done : nullptr};
        platform::AudioBufferList list{channels_, buffers_.data()};
        platform::RenderActionFlags flags = 0;
        pullOffset_ = done;
        const platform::AUStatus status =
            render_(&flags, platform::AudioTimeStamp{sampleTime_ + done}, n, 0, list,
                    done == 0 ? head : nullptr, inputConnected ? &pull_ : nullptr);
        if (status != platform::noErr) {
            // A failed render applies no events: send these controls again next time.
            if (done == 0)
                for (auto* e = head; e; e = e->next)
                    sent_.forget(static_cast<std::uint32_t>(e - events_.data()));
            for (std::uint32_t c = 0; c < channels_; ++c)
                if (outputs_[c]) std::fill_n(outputs_[c] + done, n, 0.0f);
        }
        done += n;
    } while (done < frames);
    sampleTime_ += frames;
    if (latency_) *latency_ = static_cast<float>(latencyFrames_);
}

} // namespace kovix::plugin
