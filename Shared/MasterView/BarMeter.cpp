/*
 * Builds a caption row and a bar of 1000 steps inside a fixed-width column. setReading then writes
 * the value text and converts the fraction into a bar step.
 */
#include "BarMeter.h"

#include "Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kovix::view {
namespace {

// The bar's resolution: a fraction of 0.4567 shows as lround(456.7) = 457 steps.
constexpr int kBarSteps = 1000;
constexpr int kMeterWidth = 180;
constexpr int kSpaceAfter = 8;

} // namespace

BarMeter::BarMeter(const QString& title, QWidget* parent)
    : QWidget(parent), value_(new QLabel(this)), bar_(new QProgressBar(this)) {
    value_->setObjectName(QStringLiteral("value"));
    bar_->setObjectName(QStringLiteral("bar"));
    // The extra 8 points are taken up by the column's right margin, so the space after the meter
    // lies inside the widget.
    setFixedWidth(kMeterWidth + kSpaceAfter);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    for (QLabel* label : {titleLabel, value_}) setCaptionStyle(*label);

    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    QPalette tint = bar_->palette();
    tint.setColor(QPalette::Highlight, accent());
    bar_->setPalette(tint);

    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->addWidget(titleLabel);
    captionRow->addStretch(1);
    captionRow->addWidget(value_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, kSpaceAfter, 0);
    column->setSpacing(6);
    column->addLayout(captionRow);
    column->addWidget(bar_);
}

void BarMeter::setReading(const QString& valueText, double fraction) {
    value_->setText(valueText);
    // Out-of-range fractions are held at the ends. For example, 1.3 fills the bar at 1000 and −0.2
    // empties it at 0.
    const double held = fraction > 0 ? std::min(fraction, 1.0) : 0.0; // NaN fails > 0
    bar_->setValue(static_cast<int>(std::lround(held * kBarSteps)));
}

} // namespace kovix::view
