// The live reduction of one dynamic band: "Dynamische Absenkung: %.1f dB" from the readout's
// snapshot (0.0 for a band without a reading). It observes the readout itself, so a new meter
// value redraws this one line, not the panel. Main thread only.
#pragma once

#include <QLabel>

namespace kovix::readouts {
class PlaybackReadout;
}

namespace kovix::view::eq {

class DynamicBandReadout final : public QLabel {
    Q_OBJECT

public:
    DynamicBandReadout(const readouts::PlaybackReadout& readout, QWidget* parent = nullptr);

    void setBand(int band);

private:
    void showReading();

    const readouts::PlaybackReadout& readout_;
    int band_ = 0;
};

} // namespace kovix::view::eq
