// Value controls inside the scrolling card column never take the mouse wheel: a slider or picker
// under the pointer would otherwise change the master while the user only scrolls the page. The
// wheel goes on to the enclosing scroll area instead, focused or not, so no value ever changes
// without a deliberate click, drag or key. Main thread only.
#pragma once

class QWidget;

namespace kovix::view {

// Makes `control` pass every wheel event on to its parent, and keeps the wheel from focusing it.
void passWheelOn(QWidget& control);

} // namespace kovix::view
