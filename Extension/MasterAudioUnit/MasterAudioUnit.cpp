// Construction, buses, the parameter tree and the engine readings.
#include "MasterAudioUnit.h"

#include "AutomationMap.h"
#include "EngineSlot.h"
#include "KernelBinding.h"
#include "ParameterTable.h"
#include "RenderResources.h"

#include <stdexcept>

namespace kovix::audiounit {

using platform::AudioUnitParameter;

// Throws before building anything if there is no main-thread scheduler. Both buses start as 44100
// Hz stereo, capped at two channels. A placeholder engine at 44100 Hz backs the tree, whose
// callbacks go through the slot, and the tree is then seeded with a default session's values.
MasterAudioUnit::MasterAudioUnit(const platform::ComponentDescription& description,
                                 std::shared_ptr<platform::MainThreadScheduler> mainThread,
                                 platform::InstantiationOptions options)
    : AudioUnitBase(description, options),
      renderResources_(std::make_shared<RenderResources>()),
      mainThread_(std::move(mainThread)) {
    if (!mainThread_) throw std::invalid_argument("the unit needs a main-thread scheduler");
    const platform::AudioFormat format = platform::standardFormat(44100, 2);
    inBus_ = std::make_shared<platform::AudioUnitBus>(format);
    outBus_ = std::make_shared<platform::AudioUnitBus>(format);
    inBus_->setMaximumChannelCount(2);
    outBus_->setMaximumChannelCount(2);
    inputs_ = std::make_unique<platform::AudioUnitBusArray>(platform::BusType::input,
                                                            std::vector{inBus_});
    outputs_ = std::make_unique<platform::AudioUnitBusArray>(platform::BusType::output,
                                                             std::vector{outBus_});
    // Serves the tree until the first allocation brings an engine at the host's rate.
    dsp_ = std::make_shared<EngineSlot>(std::make_shared<models::DSPBox>(44100));

    // The tree's parameters follow parameterDescriptions() in order; their addresses are what the
    // callbacks pass to the kernel.
    std::vector<platform::ParameterSpec> specs;
    for (const ParameterDescription& description : parameterDescriptions())
        specs.push_back(description.spec);
    tree_ = std::make_shared<platform::ParameterTree>(std::move(specs));

    // The callbacks hold the engine weakly: a tree that outlives the unit drops writes and
    // reads 0. The store clamps; the observer adds no check of its own.
    const std::weak_ptr<EngineSlot> engine = dsp_;
    // Each write runs inside read(), so a replace() on another thread cannot free the engine while
    // KMAutomationSet works on it.
    tree_->setImplementorValueObserver([engine](const AudioUnitParameter& parameter, float value) {
        if (const auto slot = engine.lock())
            slot->read([&](const models::DSPBox& box) {
                KMAutomationSet(box.handle(), static_cast<std::uint32_t>(parameter.address()),
                                value);
            });
    });
    // Reads likewise ask the engine each time rather than a copy held in the tree.
    tree_->setImplementorValueProvider([engine](const AudioUnitParameter& parameter) {
        const auto slot = engine.lock();
        if (!slot) return 0.0f;
        return slot->read([&](const models::DSPBox& box) {
            return KMAutomationGet(box.handle(), static_cast<std::uint32_t>(parameter.address()));
        });
    });

    // Seeds every parameter from a default session once the tree and its callbacks exist.
    applyToTree(models::Session());
    setMaximumFramesToRender(4096);
}

MasterAudioUnit::~MasterAudioUnit() {
    // Pending release work, if any, is cancelled as the unit ends.
    if (releaseWork_) releaseWork_->cancel();
}

void MasterAudioUnit::applyToTree(const models::Session& session) {
    const models::AutomationValues values = models::automationValues(session);
    for (const auto& parameter : tree_->allParameters()) {
        const auto address = static_cast<std::uint32_t>(parameter->address());
        // Addresses the automation map does not cover are set to 0, not left at whatever they
        // held.
        parameter->setValue(models::AutomationValues::isMapped(address) ? values.at(address)
                                                                        : 0.0f);
    }
}

double MasterAudioUnit::latency() const {
    if (!dsp_) return 0.005; // asked before the engine exists
    // Latency is the kernel's count in frames over the engine's rate: 441 frames at 44100 Hz give
    // 0.01 s.
    return dsp_->read([](const models::DSPBox& box) {
        return static_cast<double>(KMLatency(box.handle())) / box.sampleRate();
    });
}

// ---- Readings

namespace {
// Runs one kernel call inside the slot's read(), handing it the engine's handle and returning its
// result; every reading and command below goes through here, so each is lock-free and sees a live
// engine.
template <class Call>
auto readEngine(const EngineSlot& slot, Call call) {
    return slot.read([&](const models::DSPBox& box) { return call(box.handle()); });
}
} // namespace

std::uint64_t MasterAudioUnit::parameterRevision() const {
    return readEngine(*dsp_, KMAutomationRevision);
}
std::uint64_t MasterAudioUnit::processedFrames() const {
    return readEngine(*dsp_, KMProcessedFrames);
}
float MasterAudioUnit::inputPeak() const {
    return readEngine(*dsp_, KMInputPeak);
}
std::int32_t MasterAudioUnit::renderStatus() const {
    return readEngine(*dsp_, KMRenderStatus);
}
// The arrays are returned by value, so the caller keeps them after the read ends.
std::array<float, 64> MasterAudioUnit::spectrum() const {
    return readEngine(*dsp_, models::readSpectrum);
}
std::array<float, 16> MasterAudioUnit::dynamicEQ() const {
    return readEngine(*dsp_, models::readDynamicEQ);
}
float MasterAudioUnit::truePeak() const {
    return readEngine(*dsp_, KMTruePeak);
}
float MasterAudioUnit::correlation() const {
    return readEngine(*dsp_, KMCorrelation);
}
KMAnalysis MasterAudioUnit::analysis() const {
    return readEngine(*dsp_, KMGetAnalysis);
}
float MasterAudioUnit::reduction() const {
    return readEngine(*dsp_, KMReduction);
}
float MasterAudioUnit::outputRMS() const {
    return readEngine(*dsp_, KMOutputRMS);
}
float MasterAudioUnit::outputLUFS() const {
    return readEngine(*dsp_, KMOutputLUFS);
}
float MasterAudioUnit::outputPeak() const {
    return readEngine(*dsp_, KMOutputPeak);
}

// ---- Commands

void MasterAudioUnit::setMonitorMono(bool on) {
    monitorMono_ = on;
    // KMSetMasterOptions sets three options together, so the current true-peak mode and width are
    // read back from automation to keep them while only the mono flag changes.
    readEngine(*dsp_, [on](KMKernel* kernel) {
        KMSetMasterOptions(kernel,
                           static_cast<std::int32_t>(KMAutomationGet(kernel, KMAddressTruePeak)),
                           on ? 1 : 0, KMAutomationGet(kernel, KMAddressWidth));
    });
}

void MasterAudioUnit::setAuditionMatch(bool on) {
    // The flag is kept on the unit as well as sent to the engine that is current now.
    auditionMatch_ = on;
    readEngine(*dsp_, [on](KMKernel* kernel) { KMSetAuditionMatch(kernel, on ? 1 : 0); });
}

void MasterAudioUnit::startAnalysis() {
    // Same for the analysis request: the unit records it, then the current engine starts or stops.
    analysisRequested_ = true;
    readEngine(*dsp_, KMStartAnalysis);
}

void MasterAudioUnit::stopAnalysis() {
    analysisRequested_ = false;
    readEngine(*dsp_, KMStopAnalysis);
}

void MasterAudioUnit::resetMeters() {
    // Meter reset touches only the current engine; no flag is kept.
    readEngine(*dsp_, KMResetMeters);
}

} // namespace kovix::audiounit
