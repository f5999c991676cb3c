#include "Kernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Decibels.h"
#include "DenormalsOff.h"
#include "Glide.h"
#include "ShelvingEQ.h"

namespace kovix::dsp {

namespace {

constexpr float kChainDefaults[KMChainValueCount] = {0, 0, 0, -18, 1.5f, 0, -1, 100, 0};
constexpr float kBandDefaultFrequencies[6] = {80, 250, 750, 2000, 6000, 12000};
// Bells follow their reduction on multiples of 64 samples; the limiter takes a chunk at once.
constexpr uint32_t kChunk = LookAheadLimiter::kMaxFrames;
static_assert(kChunk == 64);
constexpr double kDbPerNeper = 20.0 / std::numbers::ln10;

double perBlockSmoothing(uint32_t n, double seconds, double rate) noexcept {
    return 1.0 - std::exp(-double(n) / (seconds * rate));
}

float decibels(double linear) noexcept {
    return static_cast<float>(levelDb(linear));
}

} // namespace

Kernel::Kernel(double sampleRate)
    : sampleRate_(sampleRate),
      lookAhead_(std::min(static_cast<uint32_t>(sampleRate * 0.005), 4094u)),
      sampleSmoothing_(1.0 - std::exp(-1.0 / (0.015 * sampleRate))),
      correlationSmoothing_(1.0 - std::exp(-1.0 / (0.3 * sampleRate))),
      powerSmoothing_(1.0 - std::exp(-1.0 / (0.4 * sampleRate))),
      gainSmoothing_(1.0 - std::exp(-1.0 / (0.1 * sampleRate))),
      limiter_(sampleRate, lookAhead_),
      outputLoudness_(sampleRate),
      spectrum_(sampleRate),
      analyzer_(sampleRate) {
    for (uint32_t i = 0; i < KMChainValueCount; ++i) {
        chainTargets_[i].store(kChainDefaults[i], std::memory_order_relaxed);
        smoothed_[i] = kChainDefaults[i];
    }
    for (uint32_t b = 0; b < kBands; ++b)
        bands_[b].prepare(sampleRate, b < 6 ? kBandDefaultFrequencies[b] : 1000.0f, b < 6);
    for (auto& field : liveAnalysis_) field.store(0.0, std::memory_order_relaxed);
}

uint32_t Kernel::lookAhead() const noexcept {
    return lookAhead_;
}

void Kernel::configureAsStem() noexcept {
    role_.store(1.0f, std::memory_order_release);
    limiter_.setBlend(0.0);
    chainTargets_[KMRatio].store(1.0f, std::memory_order_relaxed);
    smoothed_[KMRatio] = 1.0;
    truePeakLimiting_.store(0.0f, std::memory_order_release);
}

void Kernel::clearOutputMeters() noexcept {
    outputTruePeak_.clear();
    outputLoudness_.clear();
    correlationLL_ = correlationRR_ = correlationLR_ = 0.0;
    rmsSum_ = 0.0;
    rmsCount_ = 0;
}

void Kernel::reset() noexcept {
    raw_.clearUsed(sampleCounter_);
    limiter_.clear(sampleCounter_);
    limiter_.setBlend(isStem() ? 0.0 : 1.0);
    sampleCounter_ = 0;
    lowShelf_.clearState();
    highShelf_.clearState();
    compressor_.clear();
    dryPower_ = processedPower_ = 0.0;
    dryGain_ = processedGain_ = 1.0;
    for (auto& band : bands_) band.clearSignal();
    spectrum_.clear();
    clearOutputMeters();
    outputRms_.store(-180.0f, std::memory_order_relaxed);
    outputLufs_.store(-180.0f, std::memory_order_relaxed);
    truePeakMeter_.store(-180.0f, std::memory_order_relaxed);
}

void Kernel::consumeRequests() noexcept {
    if (resetRequest_.exchange(false, std::memory_order_acq_rel)) reset();
    if (snapRequest_.exchange(false, std::memory_order_acq_rel)) {
        for (uint32_t i = 0; i < KMChainValueCount; ++i)
            smoothed_[i] = chainTargets_[i].load(std::memory_order_relaxed);
        limiter_.setBlend(isStem() ? 0.0 : 1.0);
    }
    if (meterResetRequest_.exchange(false, std::memory_order_acq_rel)) clearOutputMeters();
}

void Kernel::runLiveAnalysis(const float* left, const float* right, uint32_t n) noexcept {
    const int32_t command = analysisCommand_.exchange(0, std::memory_order_acq_rel);
    if (command == 2) analysisActive_ = false;
    if (command == 1) {
        analyzer_.reset();
        analysisActive_ = true;
    }
    if (!analysisActive_) return;
    // The unprocessed input of the block; a one-channel kernel measures its left channel twice.
    analyzer_.process(left, channels() == 1 ? left : right, n);
    const KMAnalysis result = analyzer_.result();
    const double fields[7] = {result.rms,   result.peak,    result.low, result.high,
                              result.crest, result.seconds, result.lufs};
    for (int i = 0; i < 7; ++i) liveAnalysis_[i].store(fields[i], std::memory_order_release);
}

void Kernel::beginBlock(uint32_t n) noexcept {
    // Shelves glide per block.
    const double shelfK = perBlockSmoothing(n, 0.03, sampleRate_);
    smoothed_[KMLowShelf] += shelfK * (chainTargets_[KMLowShelf].load(std::memory_order_relaxed) -
                                       smoothed_[KMLowShelf]);
    smoothed_[KMHighShelf] += shelfK * (chainTargets_[KMHighShelf].load(std::memory_order_relaxed) -
                                        smoothed_[KMHighShelf]);
    lowShelf_.c = designShelf(ShelfSide::low, kLowShelfHz, smoothed_[KMLowShelf], sampleRate_);
    highShelf_.c = designShelf(ShelfSide::high, kHighShelfHz, smoothed_[KMHighShelf], sampleRate_);

    // Options: a stem keeps its stereo image and is not limited.
    const bool stem = isStem();
    const bool mono = channels() == 1;
    const bool truePeak = !stem && truePeakLimiting_.load(std::memory_order_acquire) > 0.5f;
    widthTarget_ = mono ? 0.0 : stem ? 1.0 : widthPercent_.load(std::memory_order_acquire) / 100.0;
    monoTarget_ = mono_.load(std::memory_order_acquire);

    const double bandK = perBlockSmoothing(n, 0.012, sampleRate_);
    for (auto& band : bands_) band.beginBlock(bandK);

    compressor_.setTimes(attackMs_.load(std::memory_order_acquire),
                         releaseMs_.load(std::memory_order_acquire), sampleRate_);
    limiter_.beginBlock(truePeak, stem ? 0.0 : 1.0);

    blockInputPeak_ = 0.0;
    blockOutputPeak_ = 0.0;
    blockLeastGain_ = 1.0;
}

void Kernel::process(float* left, float* right, uint32_t n) noexcept {
    const platform::DenormalsOff denormalsOff;
    consumeRequests();
    runLiveAnalysis(left, right, n);
    beginBlock(n);
    // Chunks end where the sample counter reaches a multiple of 64.
    for (uint32_t done = 0; done < n;) {
        const uint32_t chunk =
            std::min<uint32_t>(n - done, kChunk - static_cast<uint32_t>(sampleCounter_ % kChunk));
        processChunk(left + done, right + done, chunk);
        done += chunk;
    }
    publishMeters(n);
}

// The signal of one chunk between the stages, in 64-bit floating point.
struct Kernel::ChunkBuffers {
    double left[kChunk];
    double right[kChunk];
    // Per-frame values the dynamics stage hands on: the smoothed ceiling to the limiter, the
    // compressor's gain factor to the reduction meter, the smoothed bypass to the output stage.
    double ceiling[kChunk];
    double compressorFactor[kChunk];
    double bypass[kChunk];
};

void Kernel::processChunk(float* left, float* right, uint32_t n) noexcept {
    // Real-time path: fixed-size locals and members only; nothing here may allocate, lock or
    // call into the system.
    ChunkBuffers buffers;
    const uint64_t firstSample = sampleCounter_;
    runInputStage(left, right, n, firstSample, buffers);
    runBands(n, firstSample % kChunk == 0, buffers);
    runCompressor(n, firstSample, buffers);
    runLimiter(n, firstSample, buffers);
    runOutputStage(left, right, n, firstSample, buffers);
    sampleCounter_ = firstSample + n;
}

void Kernel::runInputStage(const float* left, const float* right, uint32_t n, uint64_t firstSample,
                           ChunkBuffers& buffers) noexcept {
    // Input gain, shelves, width, spectrum capture.
    const double k = sampleSmoothing_;
    const double inputTarget = chainTargets_[KMInputGain].load(std::memory_order_relaxed);
    // Input gain and width at their targets stay there for the chunk: their steps are skipped.
    const bool gliding = !glideSettled(smoothed_[KMInputGain], inputTarget) ||
                         !glideSettled(smoothedWidth_, widthTarget_);
    for (uint32_t i = 0; i < n; ++i) {
        if (gliding) smoothed_[KMInputGain] += k * (inputTarget - smoothed_[KMInputGain]);
        double l = left[i], r = right[i];
        if (!std::isfinite(l)) l = 0.0;
        if (!std::isfinite(r)) r = 0.0;
        blockInputPeak_ = std::max({blockInputPeak_, std::fabs(l), std::fabs(r)});
        const uint32_t slot = (firstSample + i) & StereoRing::kMask;
        raw_.left[slot] = static_cast<float>(l);
        raw_.right[slot] = static_cast<float>(r);

        if (smoothed_[KMInputGain] != cachedInputDb_) {
            cachedInputDb_ = smoothed_[KMInputGain];
            inputFactor_ = std::exp(cachedInputDb_ / kDbPerNeper);
        }
        StereoLanes x{l * inputFactor_, r * inputFactor_};
        x = highShelf_.process(lowShelf_.process(x));

        if (gliding) smoothedWidth_ += k * (widthTarget_ - smoothedWidth_);
        const double mid = (x[0] + x[1]) / 2.0;
        const double side = (x[0] - x[1]) / 2.0 * smoothedWidth_;
        buffers.left[i] = mid + side;
        buffers.right[i] = mid - side;
    }
    // After the loop: a call inside it would save the filter states around every frame.
    spectrum_.push(buffers.left, buffers.right, n);
}

void Kernel::runBands(uint32_t n, bool redesign, ChunkBuffers& buffers) noexcept {
    // Sixteen bands in series. Activity is read once per chunk (at most 64 samples).
    const auto activeCount =
        static_cast<uint32_t>(std::max(activeBandCount_.load(std::memory_order_acquire), 0.0f));
    // Consecutive active bands run in interleaved pairs; the order of the series is kept.
    ParametricBand* waiting = nullptr;
    for (uint32_t b = 0; b < kBands; ++b) {
        const bool active =
            b < activeCount && bands_[b].targets.enabled.load(std::memory_order_acquire) > 0.5f;
        if (active && !waiting) {
            waiting = &bands_[b];
            continue;
        }
        if (active) {
            ParametricBand::processPair(*waiting, bands_[b], buffers.left, buffers.right, n,
                                        redesign);
            waiting = nullptr;
            continue;
        }
        if (waiting) waiting->process(buffers.left, buffers.right, n, true, redesign);
        waiting = nullptr;
        bands_[b].process(buffers.left, buffers.right, n, false, redesign);
    }
    if (waiting) waiting->process(buffers.left, buffers.right, n, true, redesign);
}

void Kernel::runCompressor(uint32_t n, uint64_t firstSample, ChunkBuffers& buffers) noexcept {
    // Compressor with parallel mix; the processed signal replaces the bands' output.
    const double k = sampleSmoothing_;
    const double targets[KMChainValueCount] = {
        0.0,
        0.0,
        0.0,
        chainTargets_[KMThreshold].load(std::memory_order_relaxed),
        chainTargets_[KMRatio].load(std::memory_order_relaxed),
        chainTargets_[KMMakeup].load(std::memory_order_relaxed),
        chainTargets_[KMCeiling].load(std::memory_order_relaxed),
        chainTargets_[KMMix].load(std::memory_order_relaxed),
        chainTargets_[KMBypass].load(std::memory_order_relaxed)};
    // Three passes, so that the exp calls run in a loop of their own: a call saves every
    // vector register, and the sample loops around it keep a dozen values in them.
    double reduction[kChunk], makeup[kChunk], mix[kChunk];
    bool settled = true;
    for (uint32_t v = KMThreshold; v <= KMBypass; ++v)
        settled = settled && glideSettled(smoothed_[v], targets[v]);
    if (settled) {
        // The usual case: every value at its target, where a smoothing step changes nothing.
        const double threshold = smoothed_[KMThreshold], ratio = smoothed_[KMRatio];
        for (uint32_t i = 0; i < n; ++i)
            reduction[i] =
                compressor_.reductionDb(buffers.left[i], buffers.right[i], threshold, ratio);
        std::fill_n(makeup, n, smoothed_[KMMakeup]);
        std::fill_n(mix, n, smoothed_[KMMix] / 100.0);
        std::fill_n(buffers.ceiling, n, smoothed_[KMCeiling]);
        std::fill_n(buffers.bypass, n, smoothed_[KMBypass]);
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t v = KMThreshold; v <= KMBypass; ++v)
                smoothed_[v] += k * (targets[v] - smoothed_[v]);
            reduction[i] = compressor_.reductionDb(buffers.left[i], buffers.right[i],
                                                   smoothed_[KMThreshold], smoothed_[KMRatio]);
            makeup[i] = smoothed_[KMMakeup];
            mix[i] = smoothed_[KMMix] / 100.0;
            buffers.ceiling[i] = smoothed_[KMCeiling];
            buffers.bypass[i] = smoothed_[KMBypass];
        }
    }
    double* compressorFactor = buffers.compressorFactor;
    for (uint32_t i = 0; i < n; ++i)
        compressorFactor[i] = reduction[i] == 0.0 ? 1.0 : std::exp(-reduction[i] / kDbPerNeper);
    for (uint32_t i = 0; i < n; ++i) {
        if (makeup[i] != cachedMakeupDb_) {
            cachedMakeupDb_ = makeup[i];
            makeupFactor_ = std::exp(cachedMakeupDb_ / kDbPerNeper);
        }
        const uint32_t slot = (firstSample + i) & StereoRing::kMask;
        const double gain = makeupFactor_ * compressorFactor[i];
        buffers.left[i] = (1.0 - mix[i]) * raw_.left[slot] + mix[i] * gain * buffers.left[i];
        buffers.right[i] = (1.0 - mix[i]) * raw_.right[slot] + mix[i] * gain * buffers.right[i];
    }
}

void Kernel::runLimiter(uint32_t n, uint64_t firstSample, ChunkBuffers& buffers) noexcept {
    // From here on the buffers hold the limited signal y.
    double limiterGain[kChunk];
    limiter_.process(buffers.left, buffers.right, limiterGain, buffers.ceiling, firstSample, n);
    for (uint32_t i = 0; i < n; ++i)
        blockLeastGain_ =
            std::min(blockLeastGain_, buffers.compressorFactor[i] * std::max(limiterGain[i], 1e-9));
}

void Kernel::runOutputStage(float* left, float* right, uint32_t n, uint64_t firstSample,
                            const ChunkBuffers& buffers) noexcept {
    // Output meters, bypass comparison, mono monitoring.
    outputTruePeak_.process(buffers.left, buffers.right, n);
    // A one-channel kernel meters its left channel alone.
    static constexpr double silence[kChunk] = {};
    outputLoudness_.process(buffers.left, channels() == 1 ? silence : buffers.right, n);
    const double k = sampleSmoothing_;
    const bool match = auditionMatch_.load(std::memory_order_relaxed);
    // Without the level match both gains head for 1; once they and the mono blend sit at their
    // targets, their steps change nothing for the chunk and are skipped.
    const bool gliding = match || !glideSettled(dryGain_, 1.0) ||
                         !glideSettled(processedGain_, 1.0) ||
                         !glideSettled(smoothedMono_, monoTarget_);
    for (uint32_t i = 0; i < n; ++i) {
        const double yLeft = buffers.left[i], yRight = buffers.right[i];
        correlationLL_ += correlationSmoothing_ * (yLeft * yLeft - correlationLL_);
        correlationRR_ += correlationSmoothing_ * (yRight * yRight - correlationRR_);
        correlationLR_ += correlationSmoothing_ * (yLeft * yRight - correlationLR_);
        rmsSum_ += yLeft * yLeft + yRight * yRight;
        rmsCount_ += 2;

        // The dry path is the raw input delayed like the processed path.
        const uint32_t delayed = (firstSample + i - lookAhead_) & StereoRing::kMask;
        const double dryLeft = raw_.left[delayed];
        const double dryRight = raw_.right[delayed];
        dryPower_ +=
            powerSmoothing_ * ((dryLeft * dryLeft + dryRight * dryRight) / 2.0 - dryPower_);
        processedPower_ +=
            powerSmoothing_ * ((yLeft * yLeft + yRight * yRight) / 2.0 - processedPower_);
        if (gliding) {
            double dryGainTarget = 1.0, processedGainTarget = 1.0;
            if (match && dryPower_ > 1e-12 && processedPower_ > 1e-12) {
                // Turn the louder path down to the quieter one.
                const double quieter = std::min(dryPower_, processedPower_);
                dryGainTarget = std::sqrt(quieter / dryPower_);
                processedGainTarget = std::sqrt(quieter / processedPower_);
            }
            dryGain_ += gainSmoothing_ * (dryGainTarget - dryGain_);
            processedGain_ += gainSmoothing_ * (processedGainTarget - processedGain_);
            smoothedMono_ += k * (monoTarget_ - smoothedMono_);
        }

        const double b = buffers.bypass[i];
        float outLeft =
            static_cast<float>((1.0 - b) * yLeft * processedGain_ + b * dryLeft * dryGain_);
        float outRight =
            static_cast<float>((1.0 - b) * yRight * processedGain_ + b * dryRight * dryGain_);
        if (smoothedMono_ != 0.0) {
            const double m = smoothedMono_;
            // Halves first: the same float sum as (L + R) / 2, without overflowing.
            const float sum = 0.5f * outLeft + 0.5f * outRight;
            outLeft = static_cast<float>(outLeft * (1.0 - m) + m * sum);
            outRight = static_cast<float>(outRight * (1.0 - m) + m * sum);
        }
        if (!std::isfinite(outLeft)) outLeft = 0.0f;
        if (!std::isfinite(outRight)) outRight = 0.0f;
        left[i] = outLeft;
        right[i] = outRight;
        blockOutputPeak_ =
            std::max({blockOutputPeak_, double(std::fabs(outLeft)), double(std::fabs(outRight))});
    }
}

void Kernel::publishMeters(uint32_t n) noexcept {
    inputPeak_.store(decibels(blockInputPeak_), std::memory_order_relaxed);
    processedFrames_.fetch_add(n, std::memory_order_relaxed);
    for (auto& band : bands_) band.publishReduction();
    truePeakMeter_.store(decibels(outputTruePeak_.heldMaximum()), std::memory_order_relaxed);
    correlation_.store(
        static_cast<float>(correlationLR_ /
                           std::sqrt(std::max(correlationLL_ * correlationRR_, 1e-24))),
        std::memory_order_relaxed);
    outputRms_.store(decibels(std::sqrt(rmsSum_ / double(std::max<uint64_t>(rmsCount_, 1)))),
                     std::memory_order_relaxed);
    outputLufs_.store(static_cast<float>(outputLoudness_.integrated()), std::memory_order_relaxed);
    // The largest total reduction is the least combined gain of compressor and limiter.
    reductionMeter_.store(n == 0 ? 0.0f : static_cast<float>(-20.0 * std::log10(blockLeastGain_)),
                          std::memory_order_relaxed);
    outputPeak_.store(decibels(blockOutputPeak_), std::memory_order_relaxed);
}

} // namespace kovix::dsp
