// The meter block over one PlaybackReadout: output-peak and gain-reduction bars, then the RMS,
// integrated-loudness and 4x true-peak texts. The readout must outlive the view; the view writes
// nothing.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace kovix::readouts {
class PlaybackReadout;
}

namespace kovix::view {

class BarMeter;
class MiddleElidedLabel;

class LiveMeters final : public QWidget {
    Q_OBJECT

public:
    // label: what the RMS text names ("Master", a stem's name); hasLimiter: whether the measured
    // chain ends in the master limiter (false while a stem is edited), which the reduction
    // bar's tooltip tells.
    explicit LiveMeters(const readouts::PlaybackReadout& readout,
                        const QString& label = QStringLiteral("Master"), bool hasLimiter = true,
                        QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setHasLimiter(bool hasLimiter);

private:
    void refresh();

    const readouts::PlaybackReadout& readout_;
    QString label_;
    BarMeter* peakMeter_;
    BarMeter* reductionMeter_;
    MiddleElidedLabel* rms_;
    QLabel* lufs_;
    QLabel* truePeak_;
};

} // namespace kovix::view
