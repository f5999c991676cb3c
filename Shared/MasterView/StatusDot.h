// A filled 6 x 6 circle in one colour: the state light of a readout.
#pragma once

#include <QColor>
#include <QWidget>

namespace kovix::view {

class StatusDot final : public QWidget {
public:
    explicit StatusDot(QWidget* parent = nullptr);

    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

} // namespace kovix::view
