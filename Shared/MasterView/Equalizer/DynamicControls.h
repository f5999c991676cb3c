// The dynamic-band block of the current band: the switch, threshold and maximum reduction, and
// the live reduction. Disabled as a whole unless the band is a bell; threshold and maximum
// reduction only while the band is dynamic. Main thread only.
#pragma once

#include <QWidget>

class QCheckBox;

namespace kovix::view {
class EqualizerPanel;
}

namespace kovix::view::eq {

class BandControl;
class DynamicBandReadout;

class DynamicControls final : public QWidget {
    Q_OBJECT

public:
    explicit DynamicControls(EqualizerPanel& panel, QWidget* parent = nullptr);

    void refresh();

private:
    EqualizerPanel& panel_;
    QCheckBox* dynamic_;
    QWidget* values_;
    BandControl* threshold_;
    BandControl* maxReduction_;
    DynamicBandReadout* readout_;
};

} // namespace kovix::view::eq
