// Whether the host is sending audio through the plug-in: turns the unit's processed-frame count,
// input peak and render status into one German status line and two flags. The workflow model
// feeds it on its 0.1 s tick; the signal indicator observes snapshotChanged. Main thread only.
#pragma once

#include "MonotonicClock.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace kovix::readouts {

class PluginSignalReadout final : public QObject {
    Q_OBJECT

public:
    struct Snapshot {
        QString text = QStringLiteral("Warte auf Audio aus der DAW");
        float peak = -180;   // dB, input peak rounded to 0.1
        bool active = false; // audio is flowing through the plug-in now
        bool error = false;  // the render block reported a failure

        bool operator==(const Snapshot&) const = default;
    };

    explicit PluginSignalReadout(MonotonicClock clock = systemMonotonicClock(),
                                 QObject* parent = nullptr);

    const Snapshot& snapshot() const noexcept { return snapshot_; }

    // frames: the unit's running count of processed frames; peak: its input peak in dB;
    // status: the status its render block last stored (0 success, else an Audio Unit status
    // code such as -10867 not initialised or -10874 too many frames). Publishes only when the
    // resulting snapshot differs from the current one.
    void update(std::uint64_t frames, float peak, std::int32_t status);

signals:
    void snapshotChanged();

private:
    MonotonicClock clock_;
    Snapshot snapshot_;
    std::uint64_t lastFrames_ = 0;
    // When lastFrames_ last changed. Read only for a non-zero count, which was new once, so it
    // has always been set by then.
    std::chrono::steady_clock::time_point lastAdvance_{};
};

} // namespace kovix::readouts
