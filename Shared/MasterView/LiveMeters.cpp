/*
 * Builds the meter widgets, names them for lookup by object name, and stacks the two bars, the RMS
 * and LUFS row and the true-peak line in one column. From then on refresh() runs on each
 * snapshotChanged of the readout and rewrites every reading from the current snapshot, turning
 * each dB value into a bar fraction and a fixed-decimal text.
 */
#include "LiveMeters.h"

#include "BarMeter.h"
#include "Look.h"
#include "MiddleElidedLabel.h"
#include "PlaybackReadout.h"
#include "ReadoutText.h"
#include "Tooltips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovix::view {
namespace {

// The peak bar spans -60 to 0 dBFS; a full reduction bar is 12 dB.
constexpr double kPeakBarRangeDb = 60;
// Bar fractions divide by these: a 6 dB reduction fills half the reduction bar (6 / 12 = 0.5).
constexpr double kFullReductionDb = 12;

} // namespace

LiveMeters::LiveMeters(const readouts::PlaybackReadout& readout, const QString& label, bool hasLimiter,
                       QWidget* parent)
    : QWidget(parent),
      readout_(readout),
      label_(label),
      peakMeter_(new BarMeter(QStringLiteral("Ausgangs-Peak"), this)),
      reductionMeter_(new BarMeter(QStringLiteral("Reduktion"), this)),
      rms_(new MiddleElidedLabel(this)),
      lufs_(new QLabel(this)),
      truePeak_(new QLabel(this)) {
    peakMeter_->setObjectName(QStringLiteral("peakMeter"));
    reductionMeter_->setObjectName(QStringLiteral("reductionMeter"));
    rms_->setObjectName(QStringLiteral("rmsText"));
    lufs_->setObjectName(QStringLiteral("lufsText"));
    truePeak_->setObjectName(QStringLiteral("truePeakText"));

    peakMeter_->setToolTip(QString::fromUtf8(tooltip::meters::kOutputPeak));
    rms_->setToolTip(QString::fromUtf8(tooltip::meters::kRms));
    lufs_->setToolTip(QString::fromUtf8(tooltip::meters::kLufs));
    truePeak_->setToolTip(QString::fromUtf8(tooltip::meters::kTruePeak));
    // The reduction tooltip depends on the limiter flag, so it goes through the same setter a
    // later change uses rather than being set with the fixed tooltips above.
    setHasLimiter(hasLimiter);
    // The cast gives the braced list one element type, since rms_ is a MiddleElidedLabel* and the
    // other two are QLabel*.
    for (QLabel* text : {static_cast<QLabel*>(rms_), lufs_, truePeak_}) {
        setCaptionStyle(*text);
        setTextColour(*text, secondaryText());
    }

    auto* bars = new QHBoxLayout;
    bars->addWidget(peakMeter_);
    bars->addWidget(reductionMeter_);
    bars->addStretch(1);

    auto* loudness = new QHBoxLayout;
    loudness->setSpacing(22);
    loudness->addWidget(rms_, 0);
    loudness->addWidget(lufs_, 0);
    loudness->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(bars);
    column->addLayout(loudness);
    column->addWidget(truePeak_);

    // The first refresh() below fills the readings at once, as no snapshotChanged has fired yet.
    connect(&readout_, &readouts::PlaybackReadout::snapshotChanged, this, &LiveMeters::refresh);
    refresh();
}

void LiveMeters::setLabel(const QString& label) {
    label_ = label;
    // The label only appears in the RMS text, which is rebuilt now rather than at the next
    // snapshot.
    refresh();
}

// Only the tooltip changes, so no refresh() is needed.
void LiveMeters::setHasLimiter(bool hasLimiter) {
    reductionMeter_->setToolTip(QString::fromUtf8(hasLimiter
                                                      ? tooltip::meters::kReductionWithLimiter
                                                      : tooltip::meters::kReductionWithoutLimiter));
}

void LiveMeters::refresh() {
    const readouts::PlaybackReadout::Snapshot& snapshot = readout_.snapshot();
    // The output peak always shows its number, -180.0 dBFS included.
    peakMeter_->setReading(fixedDecimals(snapshot.peak, 1) + QStringLiteral(" dBFS"),
                           (snapshot.peak + kPeakBarRangeDb) / kPeakBarRangeDb);
    reductionMeter_->setReading(fixedDecimals(snapshot.reduction, 1) + QStringLiteral(" dB"),
                                snapshot.reduction / kFullReductionDb);
    // setFullText lets a long stem name be shortened in the middle, keeping the value at the end
    // readable.
    rms_->setFullText(label_ + QStringLiteral(" RMS: ") +
                      levelOrDash(snapshot.rms, 1, QStringLiteral("dBFS")));
    // LUFS-I is shown without a unit after the number.
    lufs_->setText(QStringLiteral("LUFS-I: ") + levelOrDash(snapshot.lufs, 1, QString()));
    truePeak_->setText(QStringLiteral("True Peak (4×): ") +
                       levelOrDash(snapshot.truePeak, 2, QStringLiteral("dBTP")));
}

} // namespace kovix::view
