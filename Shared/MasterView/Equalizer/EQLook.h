// Small look helpers the equalizer card's pieces share.
#pragma once

#include "Look.h"

#include <QColor>
#include <QLabel>

namespace kovix::view::eq {

inline QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(float(opacity));
    return colour;
}

// Caption text in the secondary style.
inline QLabel* secondaryCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    setCaptionStyle(*label);
    setTextColour(*label, secondaryText());
    return label;
}

} // namespace kovix::view::eq
