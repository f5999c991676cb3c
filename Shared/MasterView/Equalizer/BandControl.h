// One labelled row of a band value: the title above a continuous slider, a number field with a
// fixed number of fraction digits and the unit. Slider and field carry the same help text.
// Main thread only.
#pragma once

#include "NumberField.h"
#include "SmoothSlider.h"

#include <QWidget>

namespace kovix::view::eq {

class BandControl final : public QWidget {
    Q_OBJECT

public:
    // `name` prefixes the objectNames of slider ("<name>Slider") and field ("<name>Field").
    BandControl(const QString& name, const QString& title, SmoothSlider::Binding value,
                double lower, double upper, NumberField::Binding display, const QString& unit,
                int digits, const QString& help, QWidget* parent = nullptr);

    void refresh();

private:
    SmoothSlider* slider_;
    NumberField* field_;
};

} // namespace kovix::view::eq
