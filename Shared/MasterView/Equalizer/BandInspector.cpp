/*
 * Lays out the frequency, gain and Q rows of the panel's current band side by side. refresh()
 * reads the band from the panel each time and enables each row for the band's filter kind, so a
 * change of band or kind shows only after refresh().
 */
#include "BandInspector.h"

#include "BandBindings.h"
#include "BandControl.h"
#include "EqualizerPanel.h"
#include "Tooltips.h"

#include <QHBoxLayout>
#include <cmath>

namespace kovix::view::eq {

BandInspector::BandInspector(EqualizerPanel& panel, QWidget* parent)
    : QWidget(parent), panel_(panel) {
    setObjectName(QStringLiteral("bandInspector"));
    // The field reads and writes hertz through a plain clamped binding. The slider uses
    // frequencyBinding() on log10 values from log10(20) to log10(20000), about 1.30 to 4.30.
    const SmoothSlider::Binding hertz = bandBinding(panel, &models::EQBand::frequency, 20, 20000);
    frequency_ = new BandControl(QStringLiteral("frequency"), QStringLiteral("Frequenz"),
                                 frequencyBinding(panel), std::log10(20.0), std::log10(20000.0),
                                 {hertz.get, hertz.set}, QStringLiteral("Hz"), 0,
                                 QString::fromUtf8(tooltip::eq::kFrequency), this);
    // Gain spans -18 to 18 dB with one fraction digit; slider and field share one binding.
    const SmoothSlider::Binding gain = bandBinding(panel, &models::EQBand::gain, -18, 18);
    gain_ = new BandControl(QStringLiteral("gain"), QStringLiteral("Pegel"), gain, -18, 18,
                            {gain.get, gain.set}, QStringLiteral("dB"), 1,
                            QString::fromUtf8(tooltip::eq::kGain), this);
    // Q spans 0.2 to 12 with two fraction digits.
    const SmoothSlider::Binding q = bandBinding(panel, &models::EQBand::q, 0.2, 12);
    q_ = new BandControl(QStringLiteral("q"), QStringLiteral("Breite · Q"), q, 0.2, 12,
                         {q.get, q.set}, QStringLiteral("Q"), 2, QString::fromUtf8(tooltip::eq::kQ),
                         this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    row->setAlignment(Qt::AlignTop);
    row->addWidget(frequency_);
    row->addWidget(gain_);
    row->addWidget(q_);
}

void BandInspector::refresh() {
    const models::EQBand& band = panel_.currentBand();
    // Gain is enabled only for bell bands, and Q is enabled for every kind that isCut() rejects. A
    // disabled row still refreshes its values.
    gain_->setEnabled(band.kind == models::FilterKind::bell);
    q_->setEnabled(!models::isCut(band.kind));
    for (BandControl* control : {frequency_, gain_, q_}) control->refresh();
}

} // namespace kovix::view::eq
