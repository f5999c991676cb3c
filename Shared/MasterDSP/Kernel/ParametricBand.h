#pragma once

#include <atomic>
#include <cstdint>

#include "BandDesign.h"
#include "StereoBiquad.h"

namespace kovix::dsp {

// One of the sixteen serial EQ bands of a kernel: a bell (optionally dynamic), a Butterworth
// cut or a notch, fading in and out instead of switching.
class ParametricBand {
public:
    // Written by control threads at any time, read by the processing thread.
    struct Targets {
        std::atomic<float> frequency{1000.0f}; // Hz, 20..20000
        std::atomic<float> gain{0.0f};         // dB, -18..18
        std::atomic<float> q{1.0f};            // 0.2..12
        std::atomic<float> enabled{0.0f};      // 1 or 0
        std::atomic<int32_t> kind{0};          // FilterKind code 0..3
        std::atomic<int32_t> sections{2};      // 1..4
        std::atomic<float> dynamic{0.0f};      // 1 or 0
        std::atomic<float> threshold{-24.0f};  // dB, -60..0
        std::atomic<float> maxReduction{6.0f}; // dB, 0..18
    };

    // Defaults at the rate: a bell at frequencyHz, gain 0, q 1; fade 1 when enabled.
    void prepare(double sampleRate, float frequencyHz, bool enabled) noexcept;

    // Once per block of n frames, before the sample loop: shape changes restart the filtered
    // path, frequency/gain/q glide with smoothing factor k, and both designs are refreshed.
    void beginBlock(double k) noexcept;

    // Runs n frames in place. active: enabled and within the active band count for these
    // frames. redesignFirst: the first frame sits on a multiple of 64 of the sample counter,
    // where a bell follows its reduction. Real-time: no allocation, no lock.
    void process(double* left, double* right, uint32_t n, bool active, bool redesignFirst) noexcept;

    // Two active bands in series over n frames: the same result as first.process(...) then
    // second.process(...), computed interleaved for speed.
    static void processPair(ParametricBand& first, ParametricBand& second, double* left,
                            double* right, uint32_t n, bool redesignFirst) noexcept;

    // The smoothed reduction (dB) as the value any thread may read.
    void publishReduction() noexcept;
    float reductionReading() const noexcept { return reading_.load(std::memory_order_acquire); }

    // Clears filter and detector states, envelope and reduction; keeps fade, shape and the
    // smoothed parameters.
    void clearSignal() noexcept;

    Targets targets;

private:
    // What moves in a band during a run of frames; read once per run.
    struct Motion {
        bool dynamicBell;    // a bell following its detector
        bool reductionMoves; // dynamic, or a reduction still gliding back to 0
        bool fadeMoves;      // the fade not yet settled at its target
    };
    Motion motion(bool active) noexcept;

    template <class Lanes, int kBands, bool ReductionMoves, bool FadeMoves>
    class Stage;

    // processPair's loop over a vector width, for each combination of what moves; pairLoop()
    // is the one for this processor's vector path, chosen by the first band prepared, never on
    // the audio thread.
    template <class Lanes, bool ReductionMoves, bool FadeMoves>
    static void runPair(ParametricBand& first, ParametricBand& second, double* left, double* right,
                        uint32_t n, bool redesignFirst, const Motion (&motions)[2]) noexcept;
    template <class Lanes>
    static void runPairOf(ParametricBand& first, ParametricBand& second, double* left,
                          double* right, uint32_t n, bool redesignFirst) noexcept;
    static void runPairPortable(ParametricBand& first, ParametricBand& second, double* left,
                                double* right, uint32_t n, bool redesignFirst) noexcept;
#if defined(__x86_64__)
    __attribute__((target("avx2"))) static void runPairAvx2(ParametricBand& first,
                                                            ParametricBand& second, double* left,
                                                            double* right, uint32_t n,
                                                            bool redesignFirst) noexcept;
    __attribute__((target("avx512f,avx512vl,avx512dq"))) static void runPairAvx512(
        ParametricBand& first, ParametricBand& second, double* left, double* right, uint32_t n,
        bool redesignFirst) noexcept;
#endif
    using PairLoop = void (*)(ParametricBand&, ParametricBand&, double*, double*, uint32_t,
                              bool) noexcept;
    static PairLoop pairLoop() noexcept;

    void configure() noexcept;
    void cacheDynamicThresholds() noexcept;
    double reductionTarget(double envelope) const noexcept;
    // reductionTarget of two dynamic bells, lane b for band b.
    static StereoLanes reductionTargets(const ParametricBand& first, const ParametricBand& second,
                                        StereoLanes envelopes) noexcept;
    // amplitudeOf(gainDb) for a bell's net gain, recomputed only when that gain moved: a static
    // or settled bell is redesigned every 64 samples with the same one.
    double bellAmplitude(double gainDb) noexcept;

    double sampleRate_ = 48000.0;
    double smoothedFrequency_ = 1000.0, smoothedGain_ = 0.0, smoothedQ_ = 1.0;
    double cosOmega_ = 1.0, alpha_ = 0.0;
    StereoBiquad sections_[kMaxCutSections];
    StereoBiquad detector_;
    double envelope_ = 0.0;
    double reduction_ = 0.0;
    double fade_ = 0.0;
    FilterKind currentKind_ = FilterKind::bell;
    int32_t currentSections_ = 2;
    int32_t sectionCount_ = 1;
    std::atomic<float> reading_{0.0f};

    // Constants of the rate.
    double sampleSmoothing_ = 0.0; // 15 ms per-sample glide of fade and reduction
    double detectorAttack_ = 0.0;  // 10 ms
    double detectorRelease_ = 0.0; // 150 ms
    // 1 - attack and 1 - release, the envelope's weights of the new power.
    double detectorAttackRest_ = 1.0, detectorReleaseRest_ = 1.0;

    double cachedBellGainDb_ = 0.0, cachedBellAmplitude_ = 1.0;

    // The dynamic gain computer's settings as last read (widened once, not per frame) and
    // their power thresholds.
    double thresholdDb_ = 1.0, maxReductionDb_ = -1.0;
    double thresholdPower_ = 0.0, fullReductionPower_ = 0.0;
};

} // namespace kovix::dsp
