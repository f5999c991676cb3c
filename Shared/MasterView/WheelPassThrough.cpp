#include "WheelPassThrough.h"

#include <QEvent>
#include <QWidget>

namespace kovix::view {
namespace {

class WheelFilter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        // Ignored and consumed: the control never sees it, and QApplication offers the same
        // event to the parent widgets, up to the scroll area.
        event->ignore();
        return true;
    }
};

} // namespace

void passWheelOn(QWidget& control) {
    static WheelFilter* const filter = new WheelFilter; // lives as long as the program
    control.installEventFilter(filter);
    // Sliders and pickers take focus on the wheel by default; only a click or Tab may focus them.
    if (control.focusPolicy() == Qt::WheelFocus) control.setFocusPolicy(Qt::StrongFocus);
}

} // namespace kovix::view
