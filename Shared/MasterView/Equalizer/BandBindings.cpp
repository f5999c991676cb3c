/*
 * Builds getter/setter pairs that tie band sliders and fields to the panel's current band. Each
 * setter copies the band, changes one field and hands the copy back through setCurrentBand().
 */
#include "BandBindings.h"

#include "EQResponse.h"
#include "EqualizerPanel.h"

#include <algorithm>
#include <cmath>

namespace kovix::view::eq {

SmoothSlider::Binding frequencyBinding(EqualizerPanel& panel) {
    return {[&panel] { return std::log10(panel.currentBand().frequency); },
            [&panel](double value) {
                models::EQBand band = panel.currentBand();
                // A slider value of 3 gives 10^3 = 1000 Hz before pointerFrequency() bounds it by
                // the graph's sample rate.
                band.frequency =
                    pointerFrequency(std::pow(10.0, value), panel.model().graphSampleRate());
                panel.setCurrentBand(band);
            }};
}

SmoothSlider::Binding bandBinding(EqualizerPanel& panel, double models::EQBand::*field,
                                  double lower, double upper) {
    return {[&panel, field] { return panel.currentBand().*field; },
            [&panel, field, lower, upper](double value) {
                // A non-finite entry only asks the panel to refresh, so the control shows the
                // stored value again.
                if (!std::isfinite(value)) {
                    panel.requestRefresh();
                    return;
                }
                models::EQBand band = panel.currentBand();
                band.*field = std::clamp(value, lower, upper);
                panel.setCurrentBand(band);
            }};
}

} // namespace kovix::view::eq
