// One band tab: a dot in the band's colour and "Band n", framed; highlighted while current,
// dimmed while the band is disabled. Main thread only.
#pragma once

#include <QAbstractButton>

namespace kovix::view::eq {

class BandTab final : public QAbstractButton {
    Q_OBJECT

public:
    BandTab(int index, QWidget* parent = nullptr);

    void setLook(bool current, bool bandEnabled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    bool current_ = false;
    bool bandEnabled_ = true;
};

} // namespace kovix::view::eq
