// Numbers in readout texts. They are formatted like printf's "%.Nf" but always with a full stop,
// whatever the process locale (Qt sets it from the environment at start-up).
#pragma once

#include <QString>

namespace kovix::view {

// value with exactly `decimals` digits after a full stop, e.g. fixedDecimals(-3.14159, 1) is
// "-3.1". NaN gives "nan" or "-nan", infinities "inf" or "-inf", as printf does.
QString fixedDecimals(double value, int decimals);

// Levels at or below -179 dB (the meters' -180 meaning not measured), and NaN, show the em dash.
bool isMeasuredLevel(float levelDb);
QString levelOrDash(float levelDb, int decimals, const QString& unit);

} // namespace kovix::view
