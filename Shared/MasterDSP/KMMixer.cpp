// The stem mixer's functions of the engine interface.

#include <new>

#include "Handles.h"
#include "KMEngine.h"
#include "StemMixer.h"
#include "StereoSource.h"

using namespace kovix::dsp;

namespace {

// That is 2^27 frames.
constexpr uint64_t maxMixerFrames = 134'217'728; // per stem and for all stems together

bool acceptableStems(const uint64_t* frameCounts, uint32_t stemCount) {
    // Rejects a null array, zero stems, and more than StemMixer::maxStems before reading any
    // count.
    if (!frameCounts || stemCount < 1 || stemCount > StemMixer::maxStems) return false;
    uint64_t total = 0; // at most 16 x 2^27: cannot overflow
    for (uint32_t i = 0; i < stemCount; ++i) {
        if (frameCounts[i] < 1 || frameCounts[i] > maxMixerFrames) return false;
        total += frameCounts[i];
    }
    // Each count can pass alone while the sum still fails. Example: two stems of 100,000,000
    // frames total 200,000,000, which is over 134,217,728, so creation returns null.
    return total <= maxMixerFrames;
}

StemChannel* stemAt(KMMixer* mixer, int32_t index) {
    StemMixer* owner = mixerOf(mixer);
    // Negative indices, including the -1 that KMMixerKernel uses for the master, are rejected
    // before the unsigned cast.
    if (index < 0 || uint32_t(index) >= owner->stemCount()) return nullptr;
    return &owner->stem(uint32_t(index));
}

} // namespace

extern "C" {

KMMixer* KMMixerCreate(const uint64_t* frameCounts, uint32_t stemCount, double sampleRate) {
    // The rate check is isPlaybackRate, unlike the kernel and analyser creators, which use
    // isProcessingRate.
    if (!acceptableStems(frameCounts, stemCount) || !isPlaybackRate(sampleRate)) return nullptr;
    try {
        return handleOf(new StemMixer(frameCounts, stemCount, sampleRate));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void KMMixerDestroy(KMMixer* mixer) {
    delete mixerOf(mixer);
}

KMKernel* KMMixerKernel(KMMixer* mixer, int32_t index) {
    // -1 is tested before stemAt would reject it. The master kernel belongs to the mixer and is
    // destroyed with it.
    if (index == -1) return handleOf(&mixerOf(mixer)->master());
    StemChannel* stem = stemAt(mixer, index);
    // Stem kernels are also owned by the mixer; the returned handle must never reach KMDestroy.
    return stem ? handleOf(&stem->kernel()) : nullptr;
}

int32_t KMMixerLoad(KMMixer* mixer, int32_t index, const float* left, const float* right,
                    uint64_t offset, uint32_t frames) {
    StemChannel* stem = stemAt(mixer, index);
    // Returns 0 both for a bad index and when the source's load refuses the range.
    return stem && stem->source().load(left, right, offset, frames) ? 1 : 0;
}

void KMMixerChannel(KMMixer* mixer, int32_t index, float levelDb, float pan, int32_t mute,
                    int32_t solo, int32_t immediate) {
    // A bad index is skipped silently. The int flags become bools by the nonzero rule.
    if (StemChannel* stem = stemAt(mixer, index))
        stem->setChannel(levelDb, pan, mute != 0, solo != 0, immediate != 0);
}

void KMMixerPlay(KMMixer* mixer) {
    // Play, pause and stop all go to the mixer's single transport, so the stems always move
    // together.
    mixerOf(mixer)->transport().play();
}
void KMMixerPause(KMMixer* mixer) {
    mixerOf(mixer)->transport().pause();
}
void KMMixerStop(KMMixer* mixer) {
    mixerOf(mixer)->transport().stop();
}
int32_t KMMixerState(const KMMixer* mixer) {
    return mixerOf(mixer)->transport().state();
}
uint64_t KMMixerPosition(const KMMixer* mixer) {
    // Reads the transport's position, which the header describes as compensated for both kernels'
    // latency.
    return mixerOf(mixer)->transport().position();
}

uint32_t KMMixerLatency(const KMMixer* mixer) {
    return mixerOf(mixer)->latency();
}

void KMMixerRender(KMMixer* mixer, float* left, float* right, uint32_t frames) {
    // Unlike KMProcess, there is no zero-frame guard here; StemMixer::render gets every call.
    mixerOf(mixer)->render(left, right, frames);
}

} // extern "C"
