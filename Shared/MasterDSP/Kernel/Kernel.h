#pragma once

#include <atomic>
#include <cstdint>

#include "Analyzer.h"
#include "AutomationStore.h"
#include "Compressor.h"
#include "KMEngine.h"
#include "LookAheadLimiter.h"
#include "Loudness.h"
#include "ParametricBand.h"
#include "Spectrum.h"
#include "StereoBiquad.h"
#include "StereoRing.h"
#include "TruePeak.h"

namespace kovix::dsp {

// One complete mastering chain for one stereo (or mono) stream at one sample rate: input
// gain, low and high shelf, stereo width, spectrum capture, sixteen EQ bands, compressor with
// parallel mix, look-ahead limiter, output meters, loudness-matched bypass comparison and mono
// monitoring, in 64-bit floating point.
//
// Threads: process() (and processAutomated()) run on one thread at a time; every control,
// request and meter member may be called from any other thread meanwhile. Values crossing
// threads are single-word atomics; state the audio thread owns (rings, queue, smoothing,
// ramps) is changed from elsewhere only through requests that the next block consumes.
class Kernel {
public:
    static constexpr uint32_t kBands = 16;

    // 8000 <= sampleRate <= 384000 (checked by the creators). Throws std::bad_alloc when the
    // loudness histories cannot be allocated.
    explicit Kernel(double sampleRate);

    // Clears the signal state (rings, queues, filter states, meters); keeps every parameter and
    // smoothed value. Cheap enough for a real-time restart: clears only what was used.
    // Audio thread only; other threads use requestReset().
    void reset() noexcept;

    // Runs the chain in place on n frames; allocates nothing.
    void process(float* left, float* right, uint32_t n) noexcept;

    // Delay of the output: sample rate x 0.005, truncated.
    uint32_t lookAhead() const noexcept;

    // Puts a new kernel into the Stem role as a stem channel of the mixer wants it: role 1,
    // limiter blend 0, ratio target and smoothed ratio 1, true-peak limiting off.
    void configureAsStem() noexcept;

    // ---- Parameters (any thread) --------------------------------------------------------

    // 1 or 2; other values are ignored.
    void setChannels(int32_t channels) noexcept;
    int32_t channels() const noexcept { return channels_.load(std::memory_order_relaxed); }
    // Chain value 0-8 (KMInputGain ... KMBypass), clamped; ignored for index > 8 or non-finite.
    void setChainValue(uint32_t index, float value) noexcept;
    // Stored target of a chain value; 0 for index > 8.
    float chainValue(uint32_t index) const noexcept;
    void setAuditionMatch(bool on) noexcept;
    // Stores the true-peak flag, the width (only when finite, clamped 0..200), the mono flag.
    void setMasterOptions(bool truePeak, bool mono, float widthPercent) noexcept;
    // Ignored for band > 15 or a non-finite value.
    void setDynamicEQ(uint32_t band, bool dynamic, float thresholdDb,
                      float maxReductionDb) noexcept;
    // Ignored for band > 15; kind clamped 0..3, sections 1..4.
    void setEQShape(uint32_t band, int32_t kind, int32_t sections) noexcept;
    // Ignored for band > 15 or a non-finite value; enabling raises the active band count.
    void setEQBand(uint32_t band, bool enabled, float frequencyHz, float gainDb, float q) noexcept;

    // ---- Requests, consumed at the start of the next block (any thread) -------------------

    // Cancels every ramp at once and clears the signal state at the next block; until then
    // the meters that a reset clears read as cleared.
    void requestReset() noexcept;
    // Jumps the nine smoothed chain values and the limiter blend to their targets at the next
    // block.
    void requestSnap() noexcept;
    void requestMeterReset() noexcept;
    void startAnalysis() noexcept;
    void stopAnalysis() noexcept;

    // ---- Meters (any thread) -------------------------------------------------------------

    float truePeakDb() const noexcept;
    float correlation() const noexcept;
    float outputRmsDb() const noexcept;
    float outputLufs() const noexcept;
    float reductionDb() const noexcept;
    float outputPeakDb() const noexcept;
    float inputPeakDb() const noexcept { return inputPeak_.load(std::memory_order_relaxed); }
    // 0 for band > 15.
    float dynamicReductionDb(uint32_t band) const noexcept;
    void copySpectrum(float* destination64) const noexcept;
    KMAnalysis analysis() const noexcept;
    uint64_t processedFrames() const noexcept {
        return processedFrames_.load(std::memory_order_relaxed);
    }
    int32_t renderStatus() const noexcept { return renderStatus_.load(std::memory_order_relaxed); }
    void setRenderStatus(int32_t status) noexcept {
        renderStatus_.store(status, std::memory_order_relaxed);
    }

    // ---- Automation ----------------------------------------------------------------------

    // Stored value of an address; 0 for addresses without a parameter.
    float automationValue(uint32_t address) const noexcept;
    // Counts and stores one write; ignored for address > 305 or a non-finite value.
    void automationSet(uint32_t address, float value) noexcept;
    // Ramps an address from its current value to target over frames (render thread).
    void automationRamp(uint32_t address, float target, uint32_t frames) noexcept;
    uint64_t automationRevision() const noexcept { return automation_.revision(); }
    // process() in pieces of at most 32 frames while ramps run, each ramp stepping once per
    // piece. Real-time like process().
    void processAutomated(float* left, float* right, uint32_t n) noexcept;

private:
    void consumeRequests() noexcept;
    void clearOutputMeters() noexcept;
    void runLiveAnalysis(const float* left, const float* right, uint32_t n) noexcept;
    void beginBlock(uint32_t n) noexcept;
    // One chunk of at most 64 frames that ends on a multiple of 64 of the sample counter, in
    // the chain's stages.
    struct ChunkBuffers;
    void processChunk(float* left, float* right, uint32_t n) noexcept;
    // Raw ring, input gain, shelves, width and spectrum capture into the buffers.
    void runInputStage(const float* left, const float* right, uint32_t n, uint64_t firstSample,
                       ChunkBuffers& buffers) noexcept;
    // The sixteen bands in series; redesign: the chunk starts on a multiple of 64.
    void runBands(uint32_t n, bool redesign, ChunkBuffers& buffers) noexcept;
    // Smoothed dynamics values, compressor and parallel mix with the raw input.
    void runCompressor(uint32_t n, uint64_t firstSample, ChunkBuffers& buffers) noexcept;
    void runLimiter(uint32_t n, uint64_t firstSample, ChunkBuffers& buffers) noexcept;
    // Output meters, bypass comparison and mono monitoring into the caller's arrays.
    void runOutputStage(float* left, float* right, uint32_t n, uint64_t firstSample,
                        const ChunkBuffers& buffers) noexcept;
    void publishMeters(uint32_t n) noexcept;
    void storeAddress(uint32_t address, float value) noexcept;
    bool isStem() const noexcept { return role_.load(std::memory_order_acquire) > 0.5f; }

    // Parameters written by control threads.
    std::atomic<float> role_{0.0f};
    std::atomic<int32_t> channels_{2};
    std::atomic<float> chainTargets_[KMChainValueCount];
    std::atomic<float> activeBandCount_{6.0f};
    std::atomic<float> attackMs_{10.0f};
    std::atomic<float> releaseMs_{100.0f};
    std::atomic<float> widthPercent_{100.0f};
    std::atomic<float> mono_{0.0f};
    std::atomic<float> truePeakLimiting_{1.0f};
    std::atomic<bool> auditionMatch_{false};

    // Requests.
    std::atomic<bool> resetRequest_{false};
    std::atomic<bool> snapRequest_{false};
    std::atomic<bool> meterResetRequest_{false};
    std::atomic<int32_t> analysisCommand_{0}; // 0 none, 1 start, 2 stop

    // Published meters.
    std::atomic<float> inputPeak_{-180.0f};
    std::atomic<float> truePeakMeter_{-180.0f};
    std::atomic<float> correlation_{1.0f};
    std::atomic<float> outputRms_{-180.0f};
    std::atomic<float> outputLufs_{-180.0f};
    std::atomic<float> reductionMeter_{0.0f};
    std::atomic<float> outputPeak_{-180.0f};
    std::atomic<uint64_t> processedFrames_{0};
    std::atomic<int32_t> renderStatus_{0};
    std::atomic<double> liveAnalysis_[7]; // rms, peak, low, high, crest, seconds, lufs

    // Constants of the rate.
    double sampleRate_;
    uint32_t lookAhead_;
    double sampleSmoothing_;      // 15 ms per sample
    double correlationSmoothing_; // 300 ms per sample
    double powerSmoothing_;       // 400 ms per sample
    double gainSmoothing_;        // 100 ms per sample

    // Audio-thread state.
    uint64_t sampleCounter_ = 0;
    double smoothed_[KMChainValueCount];
    double smoothedWidth_ = 1.0, smoothedMono_ = 0.0;
    double widthTarget_ = 1.0, monoTarget_ = 0.0;
    double cachedInputDb_ = 0.0, inputFactor_ = 1.0;
    double cachedMakeupDb_ = 0.0, makeupFactor_ = 1.0;
    StereoBiquad lowShelf_, highShelf_;
    StereoRing raw_;
    ParametricBand bands_[kBands];
    Compressor compressor_;
    LookAheadLimiter limiter_;
    double correlationLL_ = 0.0, correlationRR_ = 0.0, correlationLR_ = 0.0;
    TruePeak outputTruePeak_;
    double dryPower_ = 0.0, processedPower_ = 0.0;
    double dryGain_ = 1.0, processedGain_ = 1.0;
    Loudness outputLoudness_;
    double rmsSum_ = 0.0;
    uint64_t rmsCount_ = 0;
    bool analysisActive_ = false;
    // Block maxima gathered over the chunks of one block.
    double blockInputPeak_ = 0.0, blockOutputPeak_ = 0.0, blockLeastGain_ = 1.0;

    Spectrum spectrum_;
    Analyzer analyzer_;
    AutomationStore automation_;
};

} // namespace kovix::dsp
