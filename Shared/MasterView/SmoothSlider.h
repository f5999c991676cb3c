// The one slider control of the program, over Qt's QSlider, bound two-way to a double.
//
// Rules:
// - Every movement by the user (drag, click, keys) takes the knob's raw value, snaps it
//   to the nearest whole multiple of `step` counted from zero (halves away from zero; step <= 0
//   means continuous), clamps it to the bounds and writes it through the binding only when it
//   differs from the bound value by more than 1e-5. After a write the knob follows the bound
//   value, so a refused or adjusted write snaps it back.
// - refresh() and setBounds() move the knob to the bound value only when the two differ by more
//   than 1e-5, so a value that differs from the knob by a conversion error never jerks the knob
//   under the pointer. Neither writes the binding.
// - Enabled exactly when its parent is (Qt's widget tree); the help text is the native slider's
//   tooltip; the title of its row is the native slider's accessible name. The mouse wheel
//   scrolls the page around it and never moves the knob (WheelPassThrough.h).
// Main thread only; the binding's getter and setter run there.
#pragma once

#include <QWidget>

#include <functional>

class QSlider;

namespace kovix::view {

class SmoothSlider final : public QWidget {
    Q_OBJECT

public:
    struct Binding {
        std::function<double()> get;
        std::function<void(double)> set;
    };
    struct FloatBinding {
        std::function<float()> get;
        std::function<void(float)> set;
    };

    // lower must not be above upper.
    SmoothSlider(Binding value, double lower, double upper, double step, const QString& help,
                 QWidget* parent = nullptr);
    // The single-precision form of the chain controls: continuous; reading widens the value to
    // 64 bits, writing narrows it to the nearest 32-bit value.
    SmoothSlider(FloatBinding value, float lower, float upper, const QString& help,
                 QWidget* parent = nullptr);

    // The row's label, so screen readers and the view trace can tell the sliders apart.
    void setTitle(const QString& title);

    // Moves the knob to the bound value when it differs by more than 1e-5.
    void refresh();
    // New bounds first, then refresh().
    void setBounds(double lower, double upper);

    // The knob's own value: the raw pointer position after a movement that wrote nothing,
    // else the last value the knob was moved to.
    double knobValue() const noexcept { return knob_; }

private:
    void placeKnob(double value);
    void userMoved(int tick);
    int tickFor(double value) const;

    Binding value_;
    double lower_;
    double upper_;
    double step_;
    double knob_;
    QSlider* slider_;
};

} // namespace kovix::view
