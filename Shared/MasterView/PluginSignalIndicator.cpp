#include "PluginSignalIndicator.h"

#include "Look.h"
#include "PluginSignalReadout.h"
#include "ReadoutText.h"
#include "StatusDot.h"
#include "Tooltips.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kovix::view {

PluginSignalIndicator::PluginSignalIndicator(const readouts::PluginSignalReadout& readout, QWidget* parent)
    : QWidget(parent),
      readout_(readout),
      dot_(new StatusDot(this)),
      text_(new QLabel(this)),
      peak_(new QLabel(this)) {
    dot_->setObjectName(QStringLiteral("signalDot"));
    text_->setObjectName(QStringLiteral("signalText"));
    peak_->setObjectName(QStringLiteral("signalPeak"));
    setToolTip(QString::fromUtf8(tooltip::meters::kPluginSignal));

    for (QLabel* label : {text_, peak_}) {
        setCaptionStyle(*label);
        setTextColour(*label, secondaryText());
    }
    // The status text may wrap, to two lines at most: as tall as the label measures two lines.
    text_->setWordWrap(true);
    const QMargins margins = text_->contentsMargins();
    text_->setMaximumHeight(
        text_->fontMetrics()
            .boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, QStringLiteral("X\nX"))
            .height() +
        margins.top() + margins.bottom());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    // The text takes the free width (the flexible space before the peak), so it wraps only
    // when the row is really too narrow.
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(peak_, 0, Qt::AlignVCenter);

    connect(&readout_, &readouts::PluginSignalReadout::snapshotChanged, this,
            &PluginSignalIndicator::refresh);
    refresh();
}

void PluginSignalIndicator::refresh() {
    const readouts::PluginSignalReadout::Snapshot& snapshot = readout_.snapshot();
    dot_->setColour(snapshot.error ? warningOrange() : snapshot.active ? accent() : idleGray());
    text_->setText(snapshot.text);
    peak_->setText(levelOrDash(snapshot.peak, 1, QStringLiteral("dBFS")));
}

} // namespace kovix::view
