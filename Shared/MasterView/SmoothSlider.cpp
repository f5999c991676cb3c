#include "SmoothSlider.h"

#include "WheelPassThrough.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kovix::view {
namespace {

// Differences up to this are conversion noise, not a change.
constexpr double kTolerance = 1e-5;

// QSlider counts in integers: the bounds are split into this many ticks, far finer than a pixel.
// The keys move by one hundredth and one tenth of the range.
constexpr int kTicks = 10000;

} // namespace

SmoothSlider::SmoothSlider(Binding value, double lower, double upper, double step,
                           const QString& help, QWidget* parent)
    : QWidget(parent),
      value_(std::move(value)),
      lower_(lower),
      upper_(upper),
      step_(step),
      knob_(0),
      slider_(new QSlider(Qt::Horizontal, this)) {
    slider_->setObjectName(QStringLiteral("nativeSlider"));
    slider_->setRange(0, kTicks);
    slider_->setSingleStep(kTicks / 100);
    slider_->setPageStep(kTicks / 10);
    slider_->setTracking(true); // continuous: every movement during a drag is reported
    slider_->setToolTip(help);
    passWheelOn(*slider_);
    setFocusProxy(slider_);
    // Gives way and stretches to the width its row offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider_);

    placeKnob(value_.get());
    connect(slider_, &QSlider::valueChanged, this, &SmoothSlider::userMoved);
}

SmoothSlider::SmoothSlider(FloatBinding value, float lower, float upper, const QString& help,
                           QWidget* parent)
    : SmoothSlider(
          Binding{[get = std::move(value.get)] { return static_cast<double>(get()); },
                  [set = std::move(value.set)](double wide) { set(static_cast<float>(wide)); }},
          lower, upper, 0, help, parent) {}

void SmoothSlider::setTitle(const QString& title) {
    slider_->setAccessibleName(title);
}

void SmoothSlider::refresh() {
    const double bound = value_.get();
    if (std::abs(knob_ - bound) > kTolerance) placeKnob(bound);
}

void SmoothSlider::setBounds(double lower, double upper) {
    lower_ = lower;
    upper_ = upper;
    placeKnob(knob_); // the same value sits elsewhere on the new scale
    refresh();
}

void SmoothSlider::placeKnob(double value) {
    knob_ = std::min(upper_, std::max(lower_, value));
    // Moved by the program, not the user: nothing may be written back.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(tickFor(knob_));
}

int SmoothSlider::tickFor(double value) const {
    if (!(upper_ > lower_)) return 0;
    return static_cast<int>(std::lround((value - lower_) / (upper_ - lower_) * kTicks));
}

void SmoothSlider::userMoved(int tick) {
    // The ends are the bounds themselves. In between, weighting both bounds before the one
    // division keeps whole-number ranges exact: tick 2500 of 0...10 is 2.5, tick 7100 of
    // -20...20 is 8.4.
    if (tick <= 0)
        knob_ = lower_;
    else if (tick >= kTicks)
        knob_ = upper_;
    else
        knob_ = (lower_ * (kTicks - tick) + upper_ * tick) / kTicks;
    const double snapped = step_ > 0 ? std::round(knob_ / step_) * step_ : knob_;
    const double newValue = std::min(upper_, std::max(lower_, snapped));
    if (std::abs(newValue - value_.get()) <= kTolerance) return;
    value_.set(newValue);
    refresh();
}

} // namespace kovix::view
