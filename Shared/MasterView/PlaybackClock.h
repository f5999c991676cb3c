// Position and duration of the running preview as "mm:ss / mm:ss", or "Startet …" while a
// preview is being prepared. Observes one PlaybackReadout, which must outlive it.
#pragma once

#include <QLabel>

namespace kovix::readouts {
class PlaybackReadout;
}

namespace kovix::view {

class PlaybackClock final : public QLabel {
    Q_OBJECT

public:
    explicit PlaybackClock(const readouts::PlaybackReadout& readout, bool starting = false,
                           QWidget* parent = nullptr);

    void setStarting(bool starting);

    // Whole seconds as "%02d:%02d" of minutes and seconds; minutes grow past two digits, there
    // is no hours field. Negative values and NaN count as 0; values beyond the 64-bit range (and
    // +inf) show its largest whole second.
    static QString clock(double seconds);

private:
    void refresh();

    const readouts::PlaybackReadout& readout_;
    bool starting_;
};

} // namespace kovix::view
