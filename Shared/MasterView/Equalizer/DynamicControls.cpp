/*
 * Builds the dynamic section for the panel's current band: a divider, a checkbox, threshold and
 * maximum-reduction controls and a live readout. Edits flow to the panel: the checkbox copies the
 * current band, sets its dynamic flag and writes it back through setCurrentBand, while both value
 * controls write through bandBinding. refresh() pulls state back from the panel into every piece
 * and has to run after the current band or its fields change.
 */
#include "DynamicControls.h"

#include "BandBindings.h"
#include "BandControl.h"
#include "DynamicBandReadout.h"
#include "EQLook.h"
#include "EqualizerPanel.h"
#include "Tooltips.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovix::view::eq {

DynamicControls::DynamicControls(EqualizerPanel& panel, QWidget* parent)
    : QWidget(parent), panel_(panel) {
    setObjectName(QStringLiteral("dynamicControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    setTextColour(*divider, withOpacity(Qt::white, 0.12));
    column->addWidget(divider);

    dynamic_ = new QCheckBox(this);
    dynamic_->setObjectName(QStringLiteral("dynamicBand"));
    dynamic_->setToolTip(QString::fromUtf8(tooltip::eq::kDynamicBand));
    // clicked fires only for user clicks, never for setChecked, so refresh writing the check state
    // does not write the band back.
    connect(dynamic_, &QCheckBox::clicked, this, [this](bool on) {
        models::EQBand band = panel_.currentBand();
        band.dynamic = on;
        panel_.setCurrentBand(band);
    });
    column->addWidget(dynamic_);

    values_ = new QWidget(this);
    auto* row = new QHBoxLayout(values_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    // The binding's range of -60 to 0 dB matches the range given to the control.
    const auto threshold = bandBinding(panel, &models::EQBand::threshold, -60, 0);
    threshold_ =
        new BandControl(QStringLiteral("threshold"), QStringLiteral("Eingriff ab"), threshold, -60,
                        0, {threshold.get, threshold.set}, QStringLiteral("dB"), 1,
                        QString::fromUtf8(tooltip::eq::kThreshold), values_);
    const auto reduction = bandBinding(panel, &models::EQBand::maxReduction, 0, 18);
    maxReduction_ =
        new BandControl(QStringLiteral("maxReduction"), QStringLiteral("Max. Absenkung"), reduction,
                        0, 18, {reduction.get, reduction.set}, QStringLiteral("dB"), 1,
                        QString::fromUtf8(tooltip::eq::kMaxReduction), values_);
    row->addWidget(threshold_);
    row->addWidget(maxReduction_);
    column->addWidget(values_);

    // The readout observes the model's readout itself, so refresh only tells it which band to
    // show.
    readout_ = new DynamicBandReadout(panel.model().readout(), this);
    column->addWidget(readout_);
}

void DynamicControls::refresh() {
    const models::EQBand& band = panel_.currentBand();
    const int current = panel_.current();
    // Disabling this widget also disables the checkbox and both controls, whatever the dynamic
    // flag holds.
    setEnabled(band.kind == models::FilterKind::bell);
    // Threshold and maximum reduction stay greyed while the band is not dynamic, even if the block
    // is enabled.
    values_->setEnabled(band.dynamic);
    // Blocks every signal of the checkbox while its title and state are written below.
    const QSignalBlocker blocker(dynamic_);
    const QString title =
        QStringLiteral("Dynamische Absenkung für Band ") + QString::number(current + 1);
    if (dynamic_->text() != title) dynamic_->setText(title);
    if (dynamic_->isChecked() != band.dynamic) dynamic_->setChecked(band.dynamic);
    threshold_->refresh();
    maxReduction_->refresh();
    // setBand returns early when the band is unchanged.
    readout_->setBand(current);
}

} // namespace kovix::view::eq
