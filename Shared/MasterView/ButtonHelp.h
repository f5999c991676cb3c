// The tooltip of a titled button, chosen by its exact title. In stem mode "Original" and "Master"
// compare the whole stem and master processing, so they get the stem text. A title the table does
// not know gets the last row, the text of "WAV exportieren"; every other button that reaches it
// carries a help text of its own from where it is built.
#pragma once

#include <QString>

namespace kovix::view {

QString buttonHelp(const QString& title, bool stemMode);

} // namespace kovix::view
