// The window's header: the painted icon tile, the program's title and subtitle, and the badge
// that names the deliverable ("LV2 · PLUG-IN" in the plug-in, "LINUX · MASTERING" in the
// application). Whether the model is a plug-in's never changes, so the header is fixed once built.
// Main thread only.
#pragma once

#include <QWidget>

namespace kovix::view {

class WindowHeader final : public QWidget {
    Q_OBJECT

public:
    explicit WindowHeader(bool plugin, QWidget* parent = nullptr);
};

} // namespace kovix::view
