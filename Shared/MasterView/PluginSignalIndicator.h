// One row telling whether the host is sending audio through the plug-in: a status dot (orange on
// an error, the accent colour while audio flows, gray otherwise), the readout's status text and
// the input peak. Observes one PluginSignalReadout, which must outlive it; writes nothing.
#pragma once

#include <QWidget>

class QLabel;

namespace kovix::readouts {
class PluginSignalReadout;
}

namespace kovix::view {
class StatusDot;

class PluginSignalIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit PluginSignalIndicator(const readouts::PluginSignalReadout& readout, QWidget* parent = nullptr);

private:
    void refresh();

    const readouts::PluginSignalReadout& readout_;
    StatusDot* dot_;
    QLabel* text_;
    QLabel* peak_;
};

} // namespace kovix::view
