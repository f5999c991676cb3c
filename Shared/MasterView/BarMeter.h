// One titled bar meter: a caption row (title left, value right) over a thin bar tinted with the
// accent colour. 180 points wide plus 8 points of space after it.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace kovix::view {

class BarMeter final : public QWidget {
public:
    BarMeter(const QString& title, QWidget* parent = nullptr);

    // fraction: the filled share of the bar. Values outside 0...1 are held at the ends and NaN
    // shows an empty bar, since the formulas that feed it can leave the range.
    void setReading(const QString& valueText, double fraction);

private:
    QLabel* value_;
    QProgressBar* bar_;
};

} // namespace kovix::view
