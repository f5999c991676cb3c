/*
 * Builds one band value row: a heading above a slider, a number field and a unit label. Slider and
 * field get separate bindings, so a caller can give the slider another scale than the field, as
 * the frequency row does with log10 values on the slider and hertz in the field.
 */
#include "BandControl.h"

#include "EQLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovix::view::eq {

BandControl::BandControl(const QString& name, const QString& title, SmoothSlider::Binding value,
                         double lower, double upper, NumberField::Binding display,
                         const QString& unit, int digits, const QString& help, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto* heading = secondaryCaption(title, this);
    column->addWidget(heading);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The slider and the field are children of this row and are destroyed with it.
    slider_ = new SmoothSlider(std::move(value), lower, upper, 0, help, this);
    slider_->setObjectName(name + QStringLiteral("Slider"));
    slider_->setTitle(title);
    field_ = new NumberField(title, digits, std::move(display), this);
    field_->setObjectName(name + QStringLiteral("Field"));
    // Fixed width and right alignment give the fields of all three inspector rows the same shape.
    field_->setFixedWidth(68);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setToolTip(help);
    auto* unitLabel = secondaryCaption(unit, this);
    unitLabel->setFixedWidth(22);
    row->addWidget(slider_, 1);
    row->addWidget(field_);
    row->addWidget(unitLabel);
    column->addLayout(row);
}

// Pulls both widgets from their bindings and writes nothing.
void BandControl::refresh() {
    slider_->refresh();
    field_->refresh();
}

} // namespace kovix::view::eq
