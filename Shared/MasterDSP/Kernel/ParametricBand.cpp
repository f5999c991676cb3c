#include "ParametricBand.h"

#include "Decibels.h"
#include "Glide.h"
#include "VectorPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovix::dsp {

namespace {

// Band pass with 0 dB peak gain: the dynamic detector.
BiquadCoefficients bandPass(double cosOmega, double alpha) noexcept {
    const double a0 = 1.0 + alpha;
    return {alpha / a0, 0.0, -alpha / a0, -2.0 * cosOmega / a0, (1.0 - alpha) / a0};
}

} // namespace

void ParametricBand::prepare(double sampleRate, float frequencyHz, bool enabled) noexcept {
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
    if (threshold == cachedThreshold_ && maxReduction == cachedMaxReduction_) return;
    cachedThreshold_ = threshold;
    cachedMaxReduction_ = maxReduction;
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

inline double ParametricBand::reductionTarget(double envelope) const noexcept {
    // The level over the threshold is compared in the power domain first, so only a band
    // inside its gain-computer range pays for a logarithm.
    if (envelope < thresholdPower_) return 0.0;
    if (envelope >= fullReductionPower_) return cachedMaxReduction_;
    return powerDb(std::max(envelope, 1e-18)) - cachedThreshold_;
}

namespace {

// Section 0 and the detector filter the same input. Portable form: two 2-lane biquads.
class StereoFront {
public:
    StereoFront(const StereoBiquad& section, const StereoBiquad& detector) noexcept
        : section_(section), detector_(detector) {}

    // Section 0's output for x. detected(d) sees the detector's output first and may replace
    // section 0's coefficients (setSection) before they filter x.
    template <class Detected>
    [[gnu::always_inline]] StereoLanes run(StereoLanes x, bool, Detected&& detected) noexcept {
        detected(detector_.process(x));
        return section_.process(x);
    }

    void setSection(const BiquadCoefficients& c) noexcept { section_.c = c; }

    void storeTo(StereoBiquad& section, StereoBiquad& detector) const noexcept {
        section = section_;
        detector = detector_;
    }

private:
    StereoBiquad section_, detector_;
};

#if defined(__x86_64__)
// The same as StereoFront in one 4-lane AVX2 biquad: half the instructions, and the band
// loops are limited by instruction issue.
class QuadFront {
public:
    QuadFront(const StereoBiquad& section, const StereoBiquad& detector) noexcept
        : quad_(section, detector) {}

    // redesign: detected() may replace section 0's coefficients, so it runs on the detector's
    // output before the lanes are filtered.
    template <class Detected>
    [[gnu::target("avx2")]] inline StereoLanes run(StereoLanes x, bool redesign,
                                                   Detected&& detected) noexcept {
        const QuadLanes lanes{x[0], x[1], x[0], x[1]};
        QuadLanes y;
        if (redesign) {
            quad_.output(lanes, y);
            detected(StereoLanes{y[2], y[3]});
        }
        quad_.process(lanes, y);
        if (!redesign) detected(StereoLanes{y[2], y[3]});
        return StereoLanes{y[0], y[1]};
    }

    void setSection(const BiquadCoefficients& c) noexcept { quad_.setFirst(c); }

    void storeTo(StereoBiquad& section, StereoBiquad& detector) const noexcept {
        quad_.storeTo(section, detector);
    }

private:
    QuadBiquad quad_;
};
#endif

} // namespace

// The per-sample state of one band copied into locals for a run of frames, so the loop keeps
// it in registers; store() writes it back. Front runs section 0 and the detector.
template <class Front>
class ParametricBand::Runner {
public:
    Runner(ParametricBand& band, bool active) noexcept
        : band_(band),
          front_(band.sections_[0], band.detector_),
          envelope_(band.envelope_),
          reduction_(band.reduction_),
          fade_(band.fade_),
          fadeTarget_(active ? 1.0 : 0.0),
          active_(active),
          isBell_(band.currentKind_ == FilterKind::bell),
          count_(band.sectionCount_) {
        for (int32_t s = 1; s < count_; ++s) sections_[s] = band.sections_[s];
        dynamicBell_ = isBell_ && band.targets.dynamic.load(std::memory_order_acquire) > 0.5f;
        if (dynamicBell_) band.cacheDynamicThresholds();
        // A static band's reduction settled at 0 and a fade settled at its target stay there
        // for the whole run: skipping them takes two recursions off every frame.
        reductionMoves_ = dynamicBell_ || !glideSettled(reduction_, 0.0);
        fadeMoves_ = !glideSettled(fade_, fadeTarget_);
    }

    // Inactive and faded out: skipped, output = input, nothing moves.
    bool fadedOut() const noexcept { return !active_ && fade_ < 1e-7; }

    [[gnu::always_inline]] StereoLanes step(StereoLanes x, bool redesign) noexcept {
        const double k = band_.sampleSmoothing_;
        const bool redesignBell = redesign && isBell_;
        StereoLanes y = front_.run(x, redesignBell, [&](StereoLanes d) {
            const double power = (d[0] * d[0] + d[1] * d[1]) / 2.0;
            const double c = power > envelope_ ? band_.detectorAttack_ : band_.detectorRelease_;
            envelope_ = c * envelope_ + (1.0 - c) * power;
            const double target = dynamicBell_ ? band_.reductionTarget(envelope_) : 0.0;
            if (reductionMoves_) reduction_ += k * (target - reduction_);
            if (redesignBell)
                front_.setSection(
                    bellSection(band_.cosOmega_, band_.alpha_,
                                band_.bellAmplitude(band_.smoothedGain_ - reduction_)));
        });
        if (fadeMoves_) fade_ += k * (fadeTarget_ - fade_);
        for (int32_t s = 1; s < count_; ++s) y = sections_[s].process(y);
        return x + fade_ * (y - x);
    }

    void store(bool skipped) noexcept {
        front_.storeTo(band_.sections_[0], band_.detector_);
        for (int32_t s = 1; s < count_; ++s) band_.sections_[s] = sections_[s];
        band_.envelope_ = envelope_;
        band_.reduction_ = reduction_;
        band_.fade_ = skipped ? 0.0 : fade_;
    }

private:
    ParametricBand& band_;
    Front front_;
    StereoBiquad sections_[kMaxCutSections]; // from 1 on; section 0 runs in front_
    double envelope_, reduction_, fade_;
    const double fadeTarget_;
    const bool active_, isBell_;
    bool dynamicBell_ = false, reductionMoves_ = true, fadeMoves_ = true;
    const int32_t count_;
};

void ParametricBand::process(double* left, double* right, uint32_t n, bool active,
                             bool redesignFirst) noexcept {
    // Inactive and faded out: the band is skipped and nothing moves (as the Runner would find
    // on its first frame, without copying the states in and out).
    if (n > 0 && !active && fade_ < 1e-7) {
        fade_ = 0.0;
        return;
    }
    Runner<StereoFront> runner(*this, active);
    uint32_t i = 0;
    for (; i < n && !runner.fadedOut(); ++i) {
        const StereoLanes y = runner.step(StereoLanes{left[i], right[i]}, i == 0 && redesignFirst);
        left[i] = y[0];
        right[i] = y[1];
    }
    runner.store(i < n); // skipped from frame i on: the fade settles at exactly 0
}

template <class Front>
[[gnu::always_inline]] inline void ParametricBand::runPair(ParametricBand& first,
                                                           ParametricBand& second, double* left,
                                                           double* right, uint32_t n,
                                                           bool redesignFirst) noexcept {
    Runner<Front> a(first, true), b(second, true);
    // The second band runs one frame behind the first, so the two recursions are independent
    // within an iteration and overlap in the pipeline.
    StereoLanes handOver = a.step(StereoLanes{left[0], right[0]}, redesignFirst);
    for (uint32_t i = 1; i < n; ++i) {
        const StereoLanes ahead = a.step(StereoLanes{left[i], right[i]}, false);
        const StereoLanes y = b.step(handOver, i == 1 && redesignFirst);
        left[i - 1] = y[0];
        right[i - 1] = y[1];
        handOver = ahead;
    }
    const StereoLanes last = b.step(handOver, n == 1 && redesignFirst);
    left[n - 1] = last[0];
    right[n - 1] = last[1];
    a.store(false);
    b.store(false);
}

// The same pair loop for any x86-64 and with the 4-lane AVX2 front.
void ParametricBand::runPairPortable(ParametricBand& first, ParametricBand& second, double* left,
                                     double* right, uint32_t n, bool redesignFirst) noexcept {
    runPair<StereoFront>(first, second, left, right, n, redesignFirst);
}

#if defined(__x86_64__)
// Flattened: the AVX2 members of QuadFront inline only into an AVX2 function, so the portable
// Runner around them must be inlined here as well.
__attribute__((flatten)) void ParametricBand::runPairAvx2(ParametricBand& first,
                                                          ParametricBand& second, double* left,
                                                          double* right, uint32_t n,
                                                          bool redesignFirst) noexcept {
    runPair<QuadFront>(first, second, left, right, n, redesignFirst);
}
#endif

const ParametricBand::PairLoop ParametricBand::pairLoop_ = [] {
#if defined(__x86_64__)
    if (vectorPath() >= VectorPath::avx2) return PairLoop{runPairAvx2};
#endif
    return PairLoop{runPairPortable};
}();

void ParametricBand::processPair(ParametricBand& first, ParametricBand& second, double* left,
                                 double* right, uint32_t n, bool redesignFirst) noexcept {
    if (n == 0) return;
    pairLoop_(first, second, left, right, n, redesignFirst);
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
