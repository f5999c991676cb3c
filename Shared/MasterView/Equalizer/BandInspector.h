// The three value rows of the current band: frequency (logarithmic slider, field in hertz), gain
// (bells only) and width Q (bells and notches). Main thread only.
#pragma once

#include <QWidget>

namespace kovix::view {
class EqualizerPanel;
}

namespace kovix::view::eq {

class BandControl;

class BandInspector final : public QWidget {
    Q_OBJECT

public:
    explicit BandInspector(EqualizerPanel& panel, QWidget* parent = nullptr);

    void refresh();

private:
    EqualizerPanel& panel_;
    BandControl* frequency_;
    BandControl* gain_;
    BandControl* q_;
};

} // namespace kovix::view::eq
