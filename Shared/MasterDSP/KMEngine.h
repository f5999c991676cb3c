// KOVIXMaster DSP engine: the one door into signal processing.
//
// A flat interface of plain functions over four kinds of opaque handle. Creators return null
// on bad arguments or when memory is short; destroy functions accept null; every other
// function needs a valid handle of its own kind. Bad values (an index out of range, a
// non-finite number) are ignored, and values out of range are clamped silently.
//
// Threads: KMProcess, KMPlayerRender and KMMixerRender run on one audio thread per handle;
// every other function may be called from any other thread at the same time. None of them
// allocates, locks or makes a system call after creation.
//
// Audio crosses as two non-interleaved 32-bit float channels. Levels are 32-bit floats in dB
// (20·log10, floored at -180 dB, which also means "not measured").
#ifndef KOVIXMASTER_KMENGINE_H
#define KOVIXMASTER_KMENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KMKernel KMKernel;     // one processing chain (KMCreate / KMDestroy)
typedef struct KMAnalyzer KMAnalyzer; // one stand-alone signal analyser
typedef struct KMPlayer KMPlayer;     // one single-file player with its own kernel
typedef struct KMMixer KMMixer;       // one stem mixer with a kernel per stem and a master kernel

// The measurement of a signal. -180 means "not measured" for the dB levels.
typedef struct KMAnalysis {
    double rms;      // RMS level, dB
    double peak;     // sample peak, dB
    double low;      // energy below about 200 Hz relative to the total, dB
    double high;     // energy above about 4 kHz relative to the total, dB
    double crest;    // peak - rms, dB
    double seconds;  // analysed duration
    double lufs;     // gated integrated loudness; -180 when no block passed the gates
    double truePeak; // 4x oversampled peak, dB; always -180 in a kernel's live record
    uint32_t channelCount;
} KMAnalysis;

// Chain value indices for KMSet / KMGet, also automation addresses 0-8.
enum {
    KMInputGain = 0, // dB, -24..24
    KMLowShelf = 1,  // dB, -9..9
    KMHighShelf = 2, // dB, -9..9
    KMThreshold = 3, // dB, -48..0
    KMRatio = 4,     // 1..6
    KMMakeup = 5,    // dB, -24..24
    KMCeiling = 6,   // dB, -12..0
    KMMix = 7,       // percent, 0..100
    KMBypass = 8,    // 0..1
    KMChainValueCount = 9
};

// Automation addresses beyond the chain values.
enum {
    KMAddressBandBase = 100,  // 100 + 10 * band + field, band 0..15
    KMAddressWidth = 300,     // percent 0..200
    KMAddressTruePeak = 301,  // 1 or 0
    KMAddressBandCount = 302, // 1..16
    KMAddressRole = 303,      // 0 Master, 1 Stem
    KMAddressAttack = 304,    // ms 0.1..200
    KMAddressRelease = 305,   // ms 10..2000
    KMAddressCount = 306
};

// Fields of an EQ band address (100 + 10 * band + field).
enum {
    KMBandFrequency = 0,
    KMBandGain = 1,
    KMBandQ = 2,
    KMBandEnabled = 3,
    KMBandKind = 4,
    KMBandSections = 5,
    KMBandDynamic = 6,
    KMBandThreshold = 7,
    KMBandMaxReduction = 8
};

// Filter kind codes of an EQ band.
enum { KMFilterBell = 0, KMFilterHighPass = 1, KMFilterLowPass = 2, KMFilterNotch = 3 };

// Transport states of a player or mixer.
enum { KMStopped = 0, KMPlaying = 1, KMPaused = 2, KMEnded = 3 };

// ---- Kernel -------------------------------------------------------------------------------

// Null unless 8000 <= sampleRate <= 384000 (finite), or when memory is short.
KMKernel* KMCreate(double sampleRate);
void KMDestroy(KMKernel* kernel);
// 1 or 2; other values are ignored.
void KMConfigureChannels(KMKernel* kernel, int32_t channels);
// Cancels every ramp and clears the signal state; parameters and smoothed values stay.
void KMReset(KMKernel* kernel);
// Chain value 0-8, clamped; no revision change. Ignored for index > 8 or non-finite value.
void KMSet(KMKernel* kernel, uint32_t index, float value);
// The stored target of chain value 0-8; 0 for index > 8.
float KMGet(const KMKernel* kernel, uint32_t index);
void KMSetAuditionMatch(KMKernel* kernel, int32_t on);
void KMSetMasterOptions(KMKernel* kernel, int32_t truePeak, int32_t mono, float widthPercent);
void KMSetDynamicEQ(KMKernel* kernel, uint32_t band, int32_t dynamic, float thresholdDb,
                    float maxReductionDb);
void KMSetEQShape(KMKernel* kernel, uint32_t band, int32_t kind, int32_t sections);
void KMSetEQBand(KMKernel* kernel, uint32_t band, int32_t enabled, float frequencyHz, float gainDb,
                 float q);

// Output meters; while a meter reset is pending the levels read -180, the reduction 0 and the
// correlation 1.
float KMTruePeak(const KMKernel* kernel);
float KMDynamicReduction(const KMKernel* kernel, uint32_t band);
float KMCorrelation(const KMKernel* kernel);
// Copies the 64 spectrum band levels (dB, -100 floor).
void KMCopySpectrum(const KMKernel* kernel, float* destination64);
float KMOutputRMS(const KMKernel* kernel);
float KMOutputLUFS(const KMKernel* kernel);
float KMReduction(const KMKernel* kernel);
float KMOutputPeak(const KMKernel* kernel);
float KMInputPeak(const KMKernel* kernel);
void KMResetMeters(KMKernel* kernel);

// Automation store: 306 addresses with revision counters and sample-accurate ramps.
float KMAutomationGet(const KMKernel* kernel, uint32_t address);
void KMAutomationSet(KMKernel* kernel, uint32_t address, float value);
void KMAutomationRamp(KMKernel* kernel, uint32_t address, float target, uint32_t frames);
uint64_t KMAutomationRevision(const KMKernel* kernel);
// Jumps the nine smoothed chain values and the limiter blend to their targets.
void KMSnapParameters(KMKernel* kernel);

// Runs the chain in place. 0 frames returns at once.
void KMProcess(KMKernel* kernel, float* left, float* right, uint32_t frames);
// Delay of the kernel's output in frames (the limiter look-ahead).
uint32_t KMLatency(const KMKernel* kernel);

// Live analysis of the unprocessed input.
void KMStartAnalysis(KMKernel* kernel);
void KMStopAnalysis(KMKernel* kernel);
KMAnalysis KMGetAnalysis(const KMKernel* kernel);

uint64_t KMProcessedFrames(const KMKernel* kernel);
// A slot for the host wrapper's last render status; the engine never writes it.
int32_t KMRenderStatus(const KMKernel* kernel);
void KMSetRenderStatus(KMKernel* kernel, int32_t status);

// ---- Stand-alone analyser -------------------------------------------------------------------

// Null unless the rate is finite and 8000 <= sampleRate <= 384000, or when memory is short.
KMAnalyzer* KMAnalyzerCreate(double sampleRate);
void KMAnalyzerDestroy(KMAnalyzer* analyzer);
// The same pointer for both channels means mono.
void KMAnalyzerProcess(KMAnalyzer* analyzer, const float* left, const float* right,
                       uint32_t frames);
// May be called repeatedly; reflects every frame so far.
KMAnalysis KMAnalyzerResult(KMAnalyzer* analyzer);

// ---- Single-file player ---------------------------------------------------------------------

// Null unless 1 <= frames <= 67108864 and 8000 <= sampleRate <= 192000, or when memory is short.
KMPlayer* KMPlayerCreate(uint64_t frames, double sampleRate);
void KMPlayerDestroy(KMPlayer* player);
// The player's own kernel, for configuration and meters; never pass it to KMDestroy.
KMKernel* KMPlayerKernel(KMPlayer* player);
// 1 after copying; 0 without copying when the range does not fit the source.
int32_t KMPlayerLoad(KMPlayer* player, const float* left, const float* right, uint64_t offset,
                     uint32_t frames);
void KMPlayerPlay(KMPlayer* player);
void KMPlayerPause(KMPlayer* player);
void KMPlayerStop(KMPlayer* player);
int32_t KMPlayerState(const KMPlayer* player);
// Source frames read so far (not compensated for the look-ahead).
uint64_t KMPlayerPosition(const KMPlayer* player);
void KMPlayerRender(KMPlayer* player, float* left, float* right, uint32_t frames);

// ---- Stem mixer -----------------------------------------------------------------------------

// Null unless frameCounts is non-null, 1 <= stemCount <= 16, 8000 <= sampleRate <= 192000,
// every count is 1..134217728 and their sum at most 134217728, or when memory is short.
KMMixer* KMMixerCreate(const uint64_t* frameCounts, uint32_t stemCount, double sampleRate);
void KMMixerDestroy(KMMixer* mixer);
// -1: the master kernel; 0..stems-1: that stem's kernel; otherwise null.
KMKernel* KMMixerKernel(KMMixer* mixer, int32_t index);
int32_t KMMixerLoad(KMMixer* mixer, int32_t index, const float* left, const float* right,
                    uint64_t offset, uint32_t frames);
// Level dB clamped -60..12, pan -1..1; ignored for a bad index or a non-finite level or pan.
void KMMixerChannel(KMMixer* mixer, int32_t index, float levelDb, float pan, int32_t mute,
                    int32_t solo, int32_t immediate);
void KMMixerPlay(KMMixer* mixer);
void KMMixerPause(KMMixer* mixer);
void KMMixerStop(KMMixer* mixer);
int32_t KMMixerState(const KMMixer* mixer);
// Position compensated for the latency of both kernels.
uint64_t KMMixerPosition(const KMMixer* mixer);
// Twice the kernel look-ahead: one stem kernel plus the master kernel.
uint32_t KMMixerLatency(const KMMixer* mixer);
void KMMixerRender(KMMixer* mixer, float* left, float* right, uint32_t frames);

// ---- PCM quantiser --------------------------------------------------------------------------

// Rounds both channels in place onto the 16- or 24-bit grid (k / 2^(bits-1)), with optional
// triangular dither of +-1 step from a 64-bit xorshift generator whose word the caller keeps
// in *state (0 = not seeded yet). Does nothing at all unless bits is 16 or 24.
void KMQuantizePCM(float* left, float* right, uint32_t frames, int32_t bits, int32_t dither,
                   uint64_t* state);

#ifdef __cplusplus
}
#endif

#endif
