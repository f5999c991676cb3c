// The symbols the views name, painted as vectors: no icon theme exists offscreen or on a bare
// desktop, so the program draws its own. Names follow the symbol names the views use
// ("play.fill", "waveform.path", …). Main thread only, like every widget.
#pragma once

#include <QColor>
#include <QIcon>
#include <QStringList>

namespace kovix::view {

// Every name symbolIcon() paints, in alphabetical order.
const QStringList& symbolNames();

// The symbol `name` in `colour`, sharp at any size; the disabled mode draws it at a third of the
// colour's opacity. An unknown name gives a null icon, so a typo shows as a missing symbol.
QIcon symbolIcon(const QString& name, const QColor& colour);

} // namespace kovix::view
