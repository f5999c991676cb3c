#pragma once

#include <cmath>

namespace kovix::dsp {

// One biquad section in transposed direct form II. States whose magnitude falls below 1e-24
// are set to 0 after every update, so decaying filters never run on denormals.
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double process(double x) noexcept {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        if (std::fabs(s1) < 1e-24) s1 = 0.0;
        if (std::fabs(s2) < 1e-24) s2 = 0.0;
        return y;
    }

    void clearState() noexcept { s1 = s2 = 0.0; }

    void setCoefficients(double nb0, double nb1, double nb2, double na1, double na2) noexcept {
        b0 = nb0;
        b1 = nb1;
        b2 = nb2;
        a1 = na1;
        a2 = na2;
    }
};

} // namespace kovix::dsp
