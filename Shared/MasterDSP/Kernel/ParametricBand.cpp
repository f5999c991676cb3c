#include "ParametricBand.h"

#include "Decibels.h"
#include "Glide.h"
#include "VectorPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kovix::dsp {

namespace {

// Band pass with 0 dB peak gain: the dynamic detector.
BiquadCoefficients bandPass(double cosOmega, double alpha) noexcept {
    const double a0 = 1.0 + alpha;
    return {alpha / a0, 0.0, -alpha / a0, -2.0 * cosOmega / a0, (1.0 - alpha) / a0};
}

} // namespace

void ParametricBand::prepare(double sampleRate, float frequencyHz, bool enabled) noexcept {
    pairLoop();
    sampleRate_ = sampleRate;
    targets.frequency.store(frequencyHz, std::memory_order_relaxed);
    targets.enabled.store(enabled ? 1.0f : 0.0f, std::memory_order_relaxed);
    smoothedFrequency_ = frequencyHz;
    smoothedGain_ = 0.0;
    smoothedQ_ = 1.0;
    fade_ = enabled ? 1.0 : 0.0;
    sampleSmoothing_ = 1.0 - std::exp(-1.0 / (0.015 * sampleRate));
    detectorAttack_ = std::exp(-1.0 / (0.01 * sampleRate));
    detectorRelease_ = std::exp(-1.0 / (0.15 * sampleRate));
    detectorAttackRest_ = 1.0 - detectorAttack_;
    detectorReleaseRest_ = 1.0 - detectorRelease_;
    // Every section starts as the identity; the first block designs the real shape.
}

void ParametricBand::configure() noexcept {
    if (currentKind_ == FilterKind::bell) {
        sections_[0].c = bellSection(cosOmega_, alpha_, bellAmplitude(smoothedGain_ - reduction_));
        sectionCount_ = 1;
        return;
    }
    const BandDesign design = designBand(currentKind_, currentSections_, smoothedFrequency_,
                                         smoothedGain_ - reduction_, smoothedQ_, sampleRate_);
    for (int32_t k = 0; k < design.count; ++k) sections_[k].c = design.sections[k];
    sectionCount_ = design.count;
}

void ParametricBand::beginBlock(double k) noexcept {
    const auto kind = static_cast<FilterKind>(targets.kind.load(std::memory_order_acquire));
    const int32_t sections = targets.sections.load(std::memory_order_acquire);
    if (kind != currentKind_ || sections != currentSections_) {
        // A new shape's states would not fit the old ones: restart the filtered path from
        // silence and fade it back in.
        for (auto& section : sections_) section.clearState();
        currentKind_ = kind;
        currentSections_ = sections;
        reduction_ = 0.0;
        fade_ = 0.0;
    }
    const double gainTarget = targets.enabled.load(std::memory_order_relaxed) > 0.5f
                                  ? targets.gain.load(std::memory_order_relaxed)
                                  : 0.0;
    smoothedFrequency_ +=
        k * (targets.frequency.load(std::memory_order_relaxed) - smoothedFrequency_);
    smoothedQ_ += k * (targets.q.load(std::memory_order_relaxed) - smoothedQ_);
    smoothedGain_ += k * (gainTarget - smoothedGain_);

    const BandGeometry geometry = BandGeometry::of(smoothedFrequency_, sampleRate_);
    cosOmega_ = geometry.cosOmega;
    alpha_ = geometry.sinOmega / (2.0 * smoothedQ_);
    configure();
    detector_.c = bandPass(cosOmega_, alpha_);
}

void ParametricBand::cacheDynamicThresholds() noexcept {
    const float threshold = targets.threshold.load(std::memory_order_acquire);
    const float maxReduction = targets.maxReduction.load(std::memory_order_acquire);
    if (threshold == thresholdDb_ && maxReduction == maxReductionDb_) return;
    thresholdDb_ = threshold;
    maxReductionDb_ = maxReduction;
    thresholdPower_ = std::pow(10.0, threshold / 10.0);
    fullReductionPower_ = std::pow(10.0, (double(threshold) + maxReduction) / 10.0);
}

double ParametricBand::bellAmplitude(double gainDb) noexcept {
    if (gainDb != cachedBellGainDb_) {
        cachedBellGainDb_ = gainDb;
        cachedBellAmplitude_ = amplitudeOf(gainDb);
    }
    return cachedBellAmplitude_;
}

[[gnu::always_inline]] inline double ParametricBand::reductionTarget(
    double envelope) const noexcept {
    // The level over the threshold is compared in the power domain first, so only a band
    // inside its gain-computer range pays for a logarithm.
    if (envelope < thresholdPower_) return 0.0;
    if (envelope >= fullReductionPower_) return maxReductionDb_;
    return powerDb(std::max(envelope, 1e-18)) - thresholdDb_;
}

[[gnu::always_inline]] inline StereoLanes ParametricBand::reductionTargets(
    const ParametricBand& first, const ParametricBand& second, StereoLanes envelopes) noexcept {
    // Both inside their gain-computer ranges, as in the worst case: one logarithm for both.
    const StereoLanes below{first.thresholdPower_, second.thresholdPower_};
    const StereoLanes full{first.fullReductionPower_, second.fullReductionPower_};
    const StereoLanes power = envelopes < 1e-18 ? StereoLanes{1e-18, 1e-18} : envelopes;
    StereoLanes log2;
    if (biquad_detail::anyLane((envelopes < below) | (envelopes >= full)) ||
        !fastLog2Lanes(power, log2))
        return StereoLanes{first.reductionTarget(envelopes[0]),
                           second.reductionTarget(envelopes[1])};
    return log2 * kDbPerPowerLog2 - StereoLanes{first.thresholdDb_, second.thresholdDb_};
}

ParametricBand::Motion ParametricBand::motion(bool active) noexcept {
    Motion m{};
    m.dynamicBell =
        currentKind_ == FilterKind::bell && targets.dynamic.load(std::memory_order_acquire) > 0.5f;
    if (m.dynamicBell) cacheDynamicThresholds();
    // A static band's reduction settled at 0 and a fade settled at its target stay there for
    // the whole run: skipping them takes two recursions off every frame.
    m.reductionMoves = m.dynamicBell || !glideSettled(reduction_, 0.0);
    m.fadeMoves = !glideSettled(fade_, active ? 1.0 : 0.0);
    return m;
}

namespace {

// f(std::integral_constant<int, b>) for b = 0 .. count - 1: per-band code with the band known
// at compile time.
template <int count, class F>
[[gnu::always_inline]] inline void forEach(F&& f) noexcept {
    [&]<int... b>(std::integer_sequence<int, b...>) __attribute__((always_inline)) {
        (f(std::integral_constant<int, b>{}), ...);
    }
    (std::make_integer_sequence<int, count>{});
}

// Section 0 and the detector of kBands bands (filters 2b and 2b + 1 of band b; both filter the
// band's input), packed LaneBiquad<Lanes>::kFilters filters to a vector. Template arguments
// kActive (bit b: band b) choose the bands that take a frame; the others are left alone.
template <class Lanes, int kBands>
class Fronts {
public:
    void load(int band, const StereoBiquad& section, const StereoBiquad& detector) noexcept {
        vectors_[2 * band / kPerVector].load(2 * band % kPerVector, section);
        vectors_[(2 * band + 1) / kPerVector].load((2 * band + 1) % kPerVector, detector);
    }

    void storeTo(int band, StereoBiquad& section, StereoBiquad& detector) const noexcept {
        vectors_[2 * band / kPerVector].storeTo(2 * band % kPerVector, section);
        vectors_[(2 * band + 1) / kPerVector].storeTo((2 * band + 1) % kPerVector, detector);
    }

    void setSection(int band, const BiquadCoefficients& c) noexcept {
        vectors_[2 * band / kPerVector].setCoefficients(2 * band % kPerVector, c);
    }

    // x[b] is band b's input; section[b] and detected[b] receive its filters' outputs.
    template <unsigned kActive>
    [[gnu::always_inline]] void process(const StereoLanes (&x)[kBands],
                                        StereoLanes (&section)[kBands],
                                        StereoLanes (&detected)[kBands]) noexcept {
        forEach<kVectors>([&](auto v) __attribute__((always_inline)) {
            processVector<kActive, v>(x, section, detected);
        });
    }

    // The detectors' outputs process() would give, without moving any state.
    [[gnu::always_inline]] void detect(const StereoLanes (&x)[kBands],
                                       StereoLanes (&detected)[kBands]) const noexcept {
        StereoLanes section[kBands];
        forEach<kVectors>([&](auto v) __attribute__((always_inline)) {
            Lanes in, y;
            inputs<v>(x, in);
            vectors_[v].output(in, y);
            scatter<v>(y, section, detected);
        });
    }

private:
    static constexpr int kPerVector = LaneBiquad<Lanes>::kFilters;
    static constexpr int kVectors = 2 * kBands / kPerVector;
    static constexpr int kLanes = 2 * kPerVector;
    // A vector holds filters of one band only: (8-lane vectors holding two bands measured
    // slower than two 4-lane ones.)
    static_assert(kPerVector <= 2 && kVectors * kPerVector == 2 * kBands);

    static constexpr int bandOf(int v) { return v * kPerVector / 2; }

    template <int v>
    [[gnu::always_inline]] static void inputs(const StereoLanes (&x)[kBands], Lanes& in) noexcept {
#pragma GCC unroll 4
        for (int lane = 0; lane < kLanes; ++lane) in[lane] = x[bandOf(v)][lane % 2];
    }

    template <int v>
    [[gnu::always_inline]] static void scatter(const Lanes& y, StereoLanes (&section)[kBands],
                                               StereoLanes (&detected)[kBands]) noexcept {
#pragma GCC unroll 4
        for (int slot = 0; slot < kPerVector; ++slot) {
            const int filter = v * kPerVector + slot;
            StereoLanes& out = filter % 2 ? detected[filter / 2] : section[filter / 2];
            out = StereoLanes{y[2 * slot], y[2 * slot + 1]};
        }
    }

    template <unsigned kActive, int v>
    [[gnu::always_inline]] void processVector(const StereoLanes (&x)[kBands],
                                              StereoLanes (&section)[kBands],
                                              StereoLanes (&detected)[kBands]) noexcept {
        if constexpr ((kActive >> bandOf(v)) & 1) {
            Lanes in, y;
            inputs<v>(x, in);
            vectors_[v].process(in, y);
            scatter<v>(y, section, detected);
        }
    }

    LaneBiquad<Lanes> vectors_[kVectors];
};

} // namespace

// kBands bands in series, band b one frame behind band b - 1, so their recursions are
// independent within a step and share vectors of Lanes. ReductionMoves and FadeMoves false:
// no band's reduction or fade moves during the run (see Motion).
template <class Lanes, int kBands, bool ReductionMoves, bool FadeMoves>
class ParametricBand::Stage {
public:
    Stage(ParametricBand* const (&bands)[kBands], const Motion (&motions)[kBands],
          bool active) noexcept
        : fadeTarget_(active ? 1.0 : 0.0), active_(active) {
        for (int b = 0; b < kBands; ++b) {
            ParametricBand& band = *bands[b];
            bands_[b] = &band;
            motions_[b] = motions[b];
            fronts_.load(b, band.sections_[0], band.detector_);
            for (int lane = b; lane < 2; lane += kBands) {
                envelope_[lane] = band.envelope_;
                attack_[lane] = band.detectorAttack_;
                release_[lane] = band.detectorRelease_;
                attackRest_[lane] = band.detectorAttackRest_;
                releaseRest_[lane] = band.detectorReleaseRest_;
            }
            reduction_[b] = band.reduction_;
            fade_[b] = band.fade_;
            isBell_[b] = band.currentKind_ == FilterKind::bell;
            count_[b] = band.sectionCount_;
        }
    }

    // Inactive and faded out: skipped, output = input, nothing moves.
    bool fadedOut() const noexcept { return !active_ && fade_[0] < 1e-7; }

    // x[b]: band b's input, replaced by its output. redesign (bit b): band b's frame is where
    // a bell follows its reduction.
    template <unsigned kActive>
    [[gnu::always_inline]] void step(StereoLanes (&x)[kBands], unsigned redesign) noexcept {
        StereoLanes section[kBands], detected[kBands] = {}; // an idle band's stay unused
        if (redesign != 0) {
            // The new coefficients already filter this frame.
            fronts_.detect(x, detected);
            follow<kActive>(detected, redesign);
            fronts_.template process<kActive>(x, section, detected);
        } else {
            fronts_.template process<kActive>(x, section, detected);
            follow<kActive>(detected, 0);
        }
        forEach<kBands>([&](auto b) __attribute__((always_inline)) {
            if constexpr ((kActive >> b) & 1) x[b] = finish(b, x[b], section[b]);
        });
    }

    void store(bool skipped) noexcept {
        for (int b = 0; b < kBands; ++b) {
            ParametricBand& band = *bands_[b];
            fronts_.storeTo(b, band.sections_[0], band.detector_);
            band.envelope_ = envelope_[b];
            band.reduction_ = reduction_[b];
            band.fade_ = skipped ? 0.0 : fade_[b]; // skipped: the fade settles at exactly 0
        }
    }

private:
    // The envelopes follow the detectors' power; the attack/release choice is a select over
    // one lane per band (with one band, lane 1 repeats it), not a branch that mispredicts on
    // fast-moving bands.
    template <unsigned kActive>
    [[gnu::always_inline]] void follow(const StereoLanes (&detected)[kBands],
                                       unsigned redesign) noexcept {
        const StereoLanes left{detected[0][0], detected[kBands - 1][0]};
        const StereoLanes right{detected[0][1], detected[kBands - 1][1]};
        const StereoLanes power = (left * left + right * right) / 2.0;
        // Both candidates, then the choice: the comparison stays off the envelope's recursion.
        const StereoLanes attacked = attack_ * envelope_ + attackRest_ * power;
        const StereoLanes released = release_ * envelope_ + releaseRest_ * power;
        const StereoLanes followed = power > envelope_ ? attacked : released;
        if constexpr (kBands == 1 || kActive == 3) {
            envelope_ = followed;
        } else {
            envelope_ = kActive == 1 ? StereoLanes{followed[0], envelope_[1]}
                                     : StereoLanes{envelope_[0], followed[1]};
        }
        // One logarithm for two dynamic bells; with SSE2 only, moving the lanes in and out
        // costs more than the second series it saves.
        constexpr bool kPairedLogarithm = sizeof(Lanes) > sizeof(StereoLanes);
        StereoLanes targets{};
        bool bothDynamic = false;
        if constexpr (ReductionMoves && kPairedLogarithm && kBands == 2 && kActive == 3) {
            bothDynamic = motions_[0].dynamicBell && motions_[1].dynamicBell;
            if (bothDynamic) targets = reductionTargets(*bands_[0], *bands_[1], envelope_);
        }
        forEach<kBands>([&](auto b) __attribute__((always_inline)) {
            if constexpr (!((kActive >> b) & 1)) return;
            ParametricBand& band = *bands_[b];
            if constexpr (ReductionMoves) {
                if (motions_[b].reductionMoves) {
                    const double target = bothDynamic ? targets[int(b)]
                                          : motions_[b].dynamicBell
                                              ? band.reductionTarget(envelope_[int(b)])
                                              : 0.0;
                    reduction_[b] += band.sampleSmoothing_ * (target - reduction_[b]);
                }
            }
            if (((redesign >> b) & 1) && isBell_[b])
                fronts_.setSection(
                    b, bellSection(band.cosOmega_, band.alpha_,
                                   band.bellAmplitude(band.smoothedGain_ - reduction_[b])));
        });
    }

    [[gnu::always_inline]] StereoLanes finish(int b, StereoLanes x, StereoLanes y) noexcept {
        // Sections from 1 on (cuts only) stay in the band: their states would not fit in
        // registers anyway.
        for (int32_t s = 1; s < count_[b]; ++s) y = bands_[b]->sections_[s].process(y);
        if constexpr (FadeMoves) {
            if (motions_[b].fadeMoves)
                fade_[b] += bands_[b]->sampleSmoothing_ * (fadeTarget_ - fade_[b]);
            return x + fade_[b] * (y - x);
        }
        // The fade settled at exactly 1 multiplies by nothing.
        return x + (y - x);
    }

    Fronts<Lanes, kBands> fronts_;
    ParametricBand* bands_[kBands];
    Motion motions_[kBands];
    StereoLanes envelope_, attack_, release_, attackRest_, releaseRest_;
    double reduction_[kBands], fade_[kBands];
    int32_t count_[kBands];
    bool isBell_[kBands];
    const double fadeTarget_;
    const bool active_;
};

void ParametricBand::process(double* left, double* right, uint32_t n, bool active,
                             bool redesignFirst) noexcept {
    // Inactive and faded out: the band is skipped and nothing moves (as the Stage would find
    // on its first frame, without copying the states in and out).
    if (n > 0 && !active && fade_ < 1e-7) {
        fade_ = 0.0;
        return;
    }
    ParametricBand* const bands[1] = {this};
    const Motion motions[1] = {motion(active)};
    Stage<StereoLanes, 1, true, true> stage(bands, motions, active);
    uint32_t i = 0;
    for (; i < n && !stage.fadedOut(); ++i) {
        StereoLanes x[1] = {{left[i], right[i]}};
        stage.step<1>(x, i == 0 && redesignFirst ? 1 : 0);
        left[i] = x[0][0];
        right[i] = x[0][1];
    }
    stage.store(i < n);
}

template <class Lanes, bool ReductionMoves, bool FadeMoves>
[[gnu::always_inline]] inline void ParametricBand::runPair(ParametricBand& first,
                                                           ParametricBand& second, double* left,
                                                           double* right, uint32_t n,
                                                           bool redesignFirst,
                                                           const Motion (&motions)[2]) noexcept {
    ParametricBand* const bands[2] = {&first, &second};
    Stage<Lanes, 2, ReductionMoves, FadeMoves> stage(bands, motions, true);
    // x[0]: the first band's frame i; x[1]: the second band's frame i - 1, the first band's
    // output of the step before.
    StereoLanes x[2] = {{left[0], right[0]}, {left[0], right[0]}};
    stage.template step<1>(x, redesignFirst ? 1 : 0);
    if (n > 1) {
        x[1] = x[0];
        x[0] = StereoLanes{left[1], right[1]};
        stage.template step<3>(x, redesignFirst ? 2 : 0);
        left[0] = x[1][0];
        right[0] = x[1][1];
        for (uint32_t i = 2; i < n; ++i) {
            x[1] = x[0];
            x[0] = StereoLanes{left[i], right[i]};
            stage.template step<3>(x, 0);
            left[i - 1] = x[1][0];
            right[i - 1] = x[1][1];
        }
    }
    x[1] = x[0];
    stage.template step<2>(x, n == 1 && redesignFirst ? 2 : 0);
    left[n - 1] = x[1][0];
    right[n - 1] = x[1][1];
    stage.store(false);
}

template <class Lanes>
[[gnu::always_inline]] inline void ParametricBand::runPairOf(ParametricBand& first,
                                                             ParametricBand& second, double* left,
                                                             double* right, uint32_t n,
                                                             bool redesignFirst) noexcept {
    const Motion motions[2] = {first.motion(true), second.motion(true)};
    const bool reductionMoves = motions[0].reductionMoves || motions[1].reductionMoves;
    const bool fadeMoves = motions[0].fadeMoves || motions[1].fadeMoves;
    if (reductionMoves && fadeMoves)
        runPair<Lanes, true, true>(first, second, left, right, n, redesignFirst, motions);
    else if (reductionMoves)
        runPair<Lanes, true, false>(first, second, left, right, n, redesignFirst, motions);
    else if (fadeMoves)
        runPair<Lanes, false, true>(first, second, left, right, n, redesignFirst, motions);
    else
        runPair<Lanes, false, false>(first, second, left, right, n, redesignFirst, motions);
}

void ParametricBand::runPairPortable(ParametricBand& first, ParametricBand& second, double* left,
                                     double* right, uint32_t n, bool redesignFirst) noexcept {
    runPairOf<StereoLanes>(first, second, left, right, n, redesignFirst);
}

#if defined(__x86_64__)
// Flattened: the wide vector code inlines only into a function compiled for its instruction
// set, so the portable Stage around it must be inlined here as well. The AVX-512 form runs the
// same 4-lane vectors with 32 registers instead of 16, so the loop spills nothing; 8-lane
// vectors measured slower.
__attribute__((flatten)) void ParametricBand::runPairAvx2(ParametricBand& first,
                                                          ParametricBand& second, double* left,
                                                          double* right, uint32_t n,
                                                          bool redesignFirst) noexcept {
    runPairOf<QuadLanes>(first, second, left, right, n, redesignFirst);
}

__attribute__((flatten)) void ParametricBand::runPairAvx512(ParametricBand& first,
                                                            ParametricBand& second, double* left,
                                                            double* right, uint32_t n,
                                                            bool redesignFirst) noexcept {
    runPairOf<QuadLanes>(first, second, left, right, n, redesignFirst);
}
#endif

ParametricBand::PairLoop ParametricBand::pairLoop() noexcept {
    static const PairLoop chosen = [] {
#if defined(__x86_64__)
        if (vectorPath() >= VectorPath::avx512) return PairLoop{runPairAvx512};
        if (vectorPath() >= VectorPath::avx2) return PairLoop{runPairAvx2};
#endif
        return PairLoop{runPairPortable};
    }();
    return chosen;
}

void ParametricBand::processPair(ParametricBand& first, ParametricBand& second, double* left,
                                 double* right, uint32_t n, bool redesignFirst) noexcept {
    if (n == 0) return;
    pairLoop()(first, second, left, right, n, redesignFirst);
}

void ParametricBand::publishReduction() noexcept {
    reading_.store(static_cast<float>(reduction_), std::memory_order_release);
}

void ParametricBand::clearSignal() noexcept {
    for (auto& section : sections_) section.clearState();
    detector_.clearState();
    envelope_ = 0.0;
    reduction_ = 0.0;
    reading_.store(0.0f, std::memory_order_release);
}

} // namespace kovix::dsp
