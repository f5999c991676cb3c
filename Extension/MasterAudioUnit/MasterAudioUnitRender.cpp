// Render resources and the real-time render block.
#include "MasterAudioUnit.h"

#include "EngineSlot.h"
#include "MasterError.h"
#include "RenderResources.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace kovix::audiounit {

namespace {

using namespace platform;

bool renderable(const AudioFormat& format) noexcept {
    return (format.channelCount == 1 || format.channelCount == 2) && !format.interleaved &&
           format.commonFormat == SampleFormat::float32;
}

// The buffer's first frame on the host's timeline; a timestamp outside the 64-bit range (which
// hosts never send) counts as 0.
std::int64_t bufferStart(double sampleTime) noexcept {
    if (!(sampleTime > -0x1p63 && sampleTime < 0x1p63)) return 0;
    return static_cast<std::int64_t>(sampleTime); // toward zero
}

// Where in the buffer an event applies: 0 for immediate events and earlier times, frames for
// times at or after the buffer's end.
std::uint32_t offsetOf(const RenderEvent& event, std::int64_t start,
                       std::uint32_t frames) noexcept {
    if (event.eventSampleTime == AUEventSampleTimeImmediate) return 0;
    std::int64_t offset;
    if (__builtin_sub_overflow(event.eventSampleTime, start, &offset))
        offset = event.eventSampleTime >= 0 ? std::numeric_limits<std::int64_t>::max()
                                            : std::numeric_limits<std::int64_t>::min();
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(offset, 0, frames));
}

void apply(KMKernel* kernel, const RenderEvent& event) noexcept {
    if (event.parameterAddress >
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return; // no parameter of the unit
    const auto address = static_cast<std::uint32_t>(event.parameterAddress);
    if (event.eventType == RenderEventType::parameterRamp)
        KMAutomationRamp(kernel, address, event.value, event.rampDurationSampleFrames);
    else if (event.eventType == RenderEventType::parameter)
        KMAutomationSet(kernel, address, event.value);
}

AUStatus fail(KMKernel* kernel, AUStatus status) noexcept {
    KMSetRenderStatus(kernel, status);
    return status;
}

// Real-time: no allocation, no lock, no system call. Pulls the input into the host's output
// buffers and processes them in place, cut at every event's offset.
AUStatus render(const RenderResources& resources, RenderActionFlags* flags,
                const AudioTimeStamp& timestamp, std::uint32_t frames, std::int64_t outputBus,
                AudioBufferList& output, const RenderEvent* events,
                const PullInputBlock* pullInput) noexcept {
    const RenderConfiguration configuration = resources.configuration();
    KMKernel* const kernel = configuration.handle;
    if (kernel == nullptr || configuration.left == nullptr || configuration.right == nullptr)
        return kAudioUnitErr_Uninitialized;
    if (frames > configuration.maximumFrames)
        return fail(kernel, kAudioUnitErr_TooManyFramesToProcess);
    if (outputBus != 0 || pullInput == nullptr || !*pullInput)
        return fail(kernel, kAudioUnitErr_NoConnection);
    if (static_cast<std::int64_t>(output.bufferCount) != configuration.channels)
        return fail(kernel, kAudioUnitErr_FormatNotSupported);

    float* const scratch[2] = {configuration.left, configuration.right};
    for (std::uint32_t i = 0; i < output.bufferCount; ++i) {
        if (output.buffers[i].data == nullptr) output.buffers[i].data = scratch[i];
        output.buffers[i].byteSize = frames * sizeof(float);
    }
    const AUStatus pulled = (*pullInput)(flags, timestamp, frames, 0, output);
    if (pulled != noErr) return fail(kernel, pulled);

    // The pull may have repointed the buffers. A mono unit feeds the kernel's right channel
    // from the scratch; that result is computed and not output.
    float* const left = output.buffers[0].data;
    float* const right = configuration.channels == 1 ? configuration.right : output.buffers[1].data;
    if (left == nullptr || right == nullptr) return fail(kernel, kAudioUnitErr_Uninitialized);
    if (configuration.channels == 1) std::memmove(right, left, frames * sizeof(float));

    KMSetRenderStatus(kernel, noErr);
    const std::int64_t start = bufferStart(timestamp.sampleTime);
    std::uint32_t position = 0;
    // In list order, not sorted: an event earlier than the position applies at the position.
    for (const RenderEvent* event = events; event != nullptr; event = event->next) {
        const std::uint32_t offset = offsetOf(*event, start, frames);
        if (position < offset) {
            KMProcess(kernel, left + position, right + position, offset - position);
            position = offset;
        }
        apply(kernel, *event);
    }
    if (position < frames) KMProcess(kernel, left + position, right + position, frames - position);
    if (flags != nullptr) *flags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

} // namespace

void MasterAudioUnit::makeRenderResources(const AudioFormat& format) {
    // Through the provider: what the current engine holds, host automation included.
    std::vector<std::pair<std::uint32_t, float>> snapshot;
    for (const auto& parameter : tree_->allParameters())
        snapshot.emplace_back(static_cast<std::uint32_t>(parameter->address()), parameter->value());

    // Set up before it is published: a reader that meets the new engine finds the carried
    // values. A write to the old engine after the snapshot is not carried over.
    const auto box = std::make_shared<models::DSPBox>(format.sampleRate);
    KMKernel* const kernel = box->handle();
    KMConfigureChannels(kernel, static_cast<std::int32_t>(format.channelCount));
    for (const auto& [address, value] : snapshot) KMAutomationSet(kernel, address, value);
    KMSetMasterOptions(kernel,
                       static_cast<std::int32_t>(KMAutomationGet(kernel, KMAddressTruePeak)),
                       monitorMono_ ? 1 : 0, KMAutomationGet(kernel, KMAddressWidth));
    KMSetAuditionMatch(kernel, auditionMatch_ ? 1 : 0);
    KMSnapParameters(kernel); // start at the targets instead of gliding to them
    if (analysisRequested_) KMStartAnalysis(kernel);
    dsp_->replace(box);

    // Two channels even for a mono bus: the second carries the copy for the kernel's right.
    // The slot keeps its own hold on the old buffer, so dropping it here is safe.
    scratch_.reset();
    scratch_ =
        std::make_shared<PCMBuffer>(standardFormat(format.sampleRate, 2), maximumFramesToRender());
    renderResources_->configure(box, scratch_, format.channelCount, maximumFramesToRender());
}

void MasterAudioUnit::allocateRenderResources() {
    const AudioFormat format = outBus_->format();
    if (!renderable(format) || inBus_->format() != format)
        throw StatusError(kAudioUnitErr_FormatNotSupported);

    // Memory running short anywhere below is the allocation error, like a refused engine.
    try {
        makeRenderResources(format);
    } catch (const std::bad_alloc&) {
        throw models::MasterError(models::MasterError::Kind::allocation);
    }
    try {
        AudioUnitBase::allocateRenderResources();
    } catch (...) {
        renderResources_->invalidate();
        scratch_.reset();
        throw;
    }
}

void MasterAudioUnit::deallocateRenderResources() {
    AudioUnitBase::deallocateRenderResources();
    renderResources_->invalidate();
    scratch_.reset();
}

void MasterAudioUnit::reset() {
    AudioUnitBase::reset();
    dsp_->read([](const models::DSPBox& box) { KMReset(box.handle()); });
}

RenderBlock MasterAudioUnit::internalRenderBlock() {
    // Holds the render resources, not the unit: the host may keep the block longer.
    return [resources = renderResources_](RenderActionFlags* flags, const AudioTimeStamp& timestamp,
                                          std::uint32_t frames, std::int64_t outputBus,
                                          AudioBufferList& output, const RenderEvent* events,
                                          const PullInputBlock* pullInput) {
        return render(*resources, flags, timestamp, frames, outputBus, output, events, pullInput);
    };
}

} // namespace kovix::audiounit
