// The two bindings from band controls to the panel's current band. Each write reads the band
// afresh, changes one field and passes it to the model's setBand. Main thread only.
#pragma once

#include "EQBand.h"
#include "SmoothSlider.h"

namespace kovix::view {
class EqualizerPanel;
}

namespace kovix::view::eq {

// log10 of the frequency; a written value sets 10^v within 20 Hz ... min(20 kHz, 0.49 x the
// graph's rate), so the slider's right end is a frequency the band accepts.
SmoothSlider::Binding frequencyBinding(EqualizerPanel& panel);

// One double field of the band, clamped to lower ... upper; a value that is not finite is
// ignored.
SmoothSlider::Binding bandBinding(EqualizerPanel& panel, double models::EQBand::*field,
                                  double lower, double upper);

} // namespace kovix::view::eq
