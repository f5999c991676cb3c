// The filter chooser of the current band: the four kind buttons and the rumble preset, the
// power, reset, add and remove buttons, the status line, the slope picker of a cut and the
// explanation of the band's kind. Every action reads the current band afresh and writes through
// the model's band commands. Main thread only.
#pragma once

#include <QWidget>
#include <array>

class QLabel;

namespace kovix::view {
class EqualizerPanel;
class SegmentedControl;
} // namespace kovix::view

namespace kovix::view::eq {

class FramedButton;

class FilterChooser final : public QWidget {
    Q_OBJECT

public:
    explicit FilterChooser(EqualizerPanel& panel, QWidget* parent = nullptr);

    void refresh();

private:
    void tapKind(int code);
    void applyRumblePreset();
    void addPoint();
    void removePoint();

    EqualizerPanel& panel_;
    std::array<FramedButton*, 4> kinds_{};
    FramedButton* power_;
    FramedButton* add_;
    FramedButton* remove_;
    QLabel* status_;
    QWidget* slopeRow_;
    SegmentedControl* slope_;
    QLabel* explanation_;
};

} // namespace kovix::view::eq
