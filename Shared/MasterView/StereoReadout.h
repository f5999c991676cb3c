// The stereo correlation as one caption line, in orange with a mono warning when it falls below
// -0.2. Observes one PlaybackReadout, which must outlive it.
#pragma once

#include <QLabel>

namespace kovix::readouts {
class PlaybackReadout;
}

namespace kovix::view {

class StereoReadout final : public QLabel {
    Q_OBJECT

public:
    explicit StereoReadout(const readouts::PlaybackReadout& readout, QWidget* parent = nullptr);

private:
    void refresh();

    const readouts::PlaybackReadout& readout_;
};

} // namespace kovix::view
