/*
 * Lays out a progress bar, a status dot, two-line status text and a version caption. A
 * RefreshBridge watches the busy, progress, analyzing and status signals, and refresh() maps each
 * value onto its control, converting the 0-to-1 progress into whole steps.
 */
#include "StatusBar.h"

#include "Look.h"
#include "MasterModel.h"
#include "RefreshBridge.h"
#include "StatusDot.h"
#include "TwoLineText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace kovix::view {
namespace {

// The bar counts in thousandths of the job's 0…1 progress.
constexpr int kProgressSteps = 1000;

} // namespace

StatusBar::StatusBar(workflow::MasterModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      progress_(new QProgressBar),
      dot_(new StatusDot),
      text_(new TwoLineText) {
    // A 48-pixel minimum, room for the two status lines.
    setMinimumHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(12);

    progress_->setObjectName(QStringLiteral("jobProgress"));
    progress_->setFixedWidth(110);
    // Steps are 0 to 1000, so the job's fraction maps onto whole thousandths.
    progress_->setRange(0, kProgressSteps);
    progress_->setTextVisible(false);
    dot_->setObjectName(QStringLiteral("statusDot"));
    text_->setObjectName(QStringLiteral("statusText"));
    text_->setFont(fontOfSize(QStringLiteral("DejaVu Sans"), 11));
    setTextColour(*text_, secondaryText());
    auto* version = new QLabel(QStringLiteral("v3.3"));
    version->setObjectName(QStringLiteral("versionLabel"));
    setCaptionStyle(*version);
    setTextColour(*version, tertiaryText());

    row->addWidget(progress_, 0, Qt::AlignVCenter);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(version, 0, Qt::AlignVCenter);

    auto* bridge = new RefreshBridge(this, [this] { refresh(); });
    bridge->watch(&model_, &workflow::MasterModel::busyChanged);
    bridge->watch(&model_, &workflow::MasterModel::progressChanged);
    bridge->watch(&model_, &workflow::MasterModel::analyzingChanged);
    bridge->watch(&model_, &workflow::MasterModel::statusChanged);
    refresh();
}

void StatusBar::refresh() {
    if (progress_->isVisibleTo(this) != model_.busy()) progress_->setVisible(model_.busy());
    // NaN or infinity shows as 0; other values are clamped, so -0.2 gives 0 and 1.3 gives 1.
    const double fraction =
        std::isfinite(model_.progress()) ? std::clamp(model_.progress(), 0.0, 1.0) : 0.0;
    // Rounded to the nearest step: for example, 0.4567 × 1000 = 456.7, which becomes 457.
    const int steps = static_cast<int>(std::lround(fraction * kProgressSteps));
    // Set only on a change, so repeated refreshes with the same progress do not repaint the bar.
    if (progress_->value() != steps) progress_->setValue(steps);
    dot_->setColour(model_.analyzing() ? warningOrange() : accent());
    text_->setText(model_.status());
}

} // namespace kovix::view
