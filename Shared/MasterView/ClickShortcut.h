// A keyboard shortcut that acts exactly like a click on its button: nothing while the button is
// disabled. It listens in the button's window; a focused text field takes its own editing keys
// (Ctrl+Z there undoes the typing) before a window shortcut sees them. Main thread only.
#pragma once

#include <QKeySequence>

class QAbstractButton;

namespace kovix::view {

void addClickShortcut(QAbstractButton& button, const QKeySequence& keys);

} // namespace kovix::view
