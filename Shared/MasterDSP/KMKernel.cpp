// The kernel family of the engine's function interface: thin forwarding to Kernel.

#include <new>

#include "Handles.h"
#include "KMEngine.h"
#include "Kernel.h"

using kovix::dsp::handleOf;
using kovix::dsp::isProcessingRate;
using kovix::dsp::Kernel;
using kovix::dsp::kernelOf;

extern "C" {

KMKernel* KMCreate(double sampleRate) {
    // The rate check runs before allocation. Out of memory becomes null, and other exceptions are
    // not caught here.
    if (!isProcessingRate(sampleRate)) return nullptr;
    try {
        return handleOf(new Kernel(sampleRate));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void KMDestroy(KMKernel* kernel) {
    // Deleting null does nothing, which is why destroy accepts null.
    delete kernelOf(kernel);
}

void KMConfigureChannels(KMKernel* kernel, int32_t channels) {
    // Range checking of the channel count is left to Kernel::setChannels.
    kernelOf(kernel)->setChannels(channels);
}

void KMReset(KMKernel* kernel) {
    // Forwards only as a request through requestReset. The clearing itself is done inside Kernel.
    kernelOf(kernel)->requestReset();
}

void KMSet(KMKernel* kernel, uint32_t index, float value) {
    // Index and value checks and clamping are left to Kernel.
    kernelOf(kernel)->setChainValue(index, value);
}

float KMGet(const KMKernel* kernel, uint32_t index) {
    return kernelOf(kernel)->chainValue(index);
}

void KMSetAuditionMatch(KMKernel* kernel, int32_t on) {
    // Any nonzero int counts as on, not just 1.
    kernelOf(kernel)->setAuditionMatch(on != 0);
}

void KMSetMasterOptions(KMKernel* kernel, int32_t truePeak, int32_t mono, float widthPercent) {
    // truePeak and mono use the nonzero-means-true rule. widthPercent passes unchanged, and
    // clamping is left to Kernel.
    kernelOf(kernel)->setMasterOptions(truePeak != 0, mono != 0, widthPercent);
}

void KMSetDynamicEQ(KMKernel* kernel, uint32_t band, int32_t dynamic, float thresholdDb,
                    float maxReductionDb) {
    kernelOf(kernel)->setDynamicEQ(band, dynamic != 0, thresholdDb, maxReductionDb);
}

void KMSetEQShape(KMKernel* kernel, uint32_t band, int32_t kind, int32_t sections) {
    // kind and sections pass as raw ints; Kernel decides what an unknown kind does.
    kernelOf(kernel)->setEQShape(band, kind, sections);
}

void KMSetEQBand(KMKernel* kernel, uint32_t band, int32_t enabled, float frequencyHz, float gainDb,
                 float q) {
    // Band index, frequency, gain and q are validated in Kernel, not here.
    kernelOf(kernel)->setEQBand(band, enabled != 0, frequencyHz, gainDb, q);
}

float KMTruePeak(const KMKernel* kernel) {
    return kernelOf(kernel)->truePeakDb();
}

float KMDynamicReduction(const KMKernel* kernel, uint32_t band) {
    // An out-of-range band is handled by Kernel.
    return kernelOf(kernel)->dynamicReductionDb(band);
}

float KMCorrelation(const KMKernel* kernel) {
    return kernelOf(kernel)->correlation();
}

void KMCopySpectrum(const KMKernel* kernel, float* destination64) {
    // There is no length check; the destination must have room for 64 floats.
    kernelOf(kernel)->copySpectrum(destination64);
}

float KMOutputRMS(const KMKernel* kernel) {
    return kernelOf(kernel)->outputRmsDb();
}
float KMOutputLUFS(const KMKernel* kernel) {
    return kernelOf(kernel)->outputLufs();
}
float KMReduction(const KMKernel* kernel) {
    return kernelOf(kernel)->reductionDb();
}
float KMOutputPeak(const KMKernel* kernel) {
    return kernelOf(kernel)->outputPeakDb();
}
float KMInputPeak(const KMKernel* kernel) {
    return kernelOf(kernel)->inputPeakDb();
}
void KMResetMeters(KMKernel* kernel) {
    // Only a request. Until Kernel acts on it, the meters read as the header describes for a
    // pending reset.
    kernelOf(kernel)->requestMeterReset();
}

float KMAutomationGet(const KMKernel* kernel, uint32_t address) {
    return kernelOf(kernel)->automationValue(address);
}

void KMAutomationSet(KMKernel* kernel, uint32_t address, float value) {
    kernelOf(kernel)->automationSet(address, value);
}

void KMAutomationRamp(KMKernel* kernel, uint32_t address, float target, uint32_t frames) {
    // A frames value of 0 is passed through as it is; its meaning is Kernel's.
    kernelOf(kernel)->automationRamp(address, target, frames);
}

uint64_t KMAutomationRevision(const KMKernel* kernel) {
    return kernelOf(kernel)->automationRevision();
}

void KMSnapParameters(KMKernel* kernel) {
    // Posted as a request, like the reset.
    kernelOf(kernel)->requestSnap();
}

void KMProcess(KMKernel* kernel, float* left, float* right, uint32_t frames) {
    // A zero-frame block returns before Kernel, so processAutomated never sees an empty block.
    if (frames == 0) return;
    kernelOf(kernel)->processAutomated(left, right, frames);
}

uint32_t KMLatency(const KMKernel* kernel) {
    // The reported latency is the kernel's look-ahead in frames, with no other delay added.
    return kernelOf(kernel)->lookAhead();
}

void KMStartAnalysis(KMKernel* kernel) {
    kernelOf(kernel)->startAnalysis();
}
void KMStopAnalysis(KMKernel* kernel) {
    kernelOf(kernel)->stopAnalysis();
}
KMAnalysis KMGetAnalysis(const KMKernel* kernel) {
    return kernelOf(kernel)->analysis();
}

uint64_t KMProcessedFrames(const KMKernel* kernel) {
    // Read straight from Kernel with no conversion.
    return kernelOf(kernel)->processedFrames();
}
int32_t KMRenderStatus(const KMKernel* kernel) {
    return kernelOf(kernel)->renderStatus();
}

void KMSetRenderStatus(KMKernel* kernel, int32_t status) {
    // Stored only. The engine's processing never reads this slot back.
    kernelOf(kernel)->setRenderStatus(status);
}

} // extern "C"
