#pragma once

namespace kovix::dsp {

// One step of a one-pole envelope with separate attack and release coefficients:
// envelope <- c * envelope + (1 - c) * input, c = attack while the input is above the envelope.
// Both candidates are computed and one is selected, so the comparison stays off the
// recursion's critical path; a branch on it would mispredict with every turn of the signal.
[[gnu::always_inline]] inline double followEnvelope(double envelope, double input, double attack,
                                                    double release) noexcept {
    const double attacked = attack * envelope + (1.0 - attack) * input;
    const double released = release * envelope + (1.0 - release) * input;
    return input > envelope ? attacked : released;
}

} // namespace kovix::dsp
