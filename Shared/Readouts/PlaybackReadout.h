// The meter readings of the playing engine instance, reduced to display precision. The workflow
// model feeds it on its 0.1 s tick; views observe snapshotChanged. Main thread only: it takes no
// locks and must never be touched from an audio or host thread.
#pragma once

#include <QObject>

#include <optional>
#include <vector>

namespace kovix::readouts {

class PlaybackReadout final : public QObject {
    Q_OBJECT

public:
    struct Snapshot {
        float peak = -180;     // dB, output sample peak of the latest block (-180: not measured)
        float reduction = 0;   // dB, compressor plus limiter gain reduction of the latest block
        double position = 0;   // seconds
        double duration = 0;   // seconds
        float rms = -180;      // dB since the last meter reset
        float lufs = -180;     // integrated loudness since the last meter reset
        float truePeak = -180; // dB, 4x oversampled peak since the last meter reset
        float correlation = 1; // -1 ... 1
        std::vector<float> dynamicEQ = std::vector<float>(16, 0.0f);   // dB per EQ band
        std::vector<float> spectrum = std::vector<float>(64, -100.0f); // dB per spectrum band

        // Exact, field by field: a NaN never equals itself, so a snapshot holding one is
        // published on every update.
        bool operator==(const Snapshot&) const = default;
    };

    explicit PlaybackReadout(QObject* parent = nullptr);

    const Snapshot& snapshot() const noexcept { return snapshot_; }

    // Rounds levels, reduction and each dynamic EQ value to 0.1, true peak and correlation to
    // 0.01, takes position and duration down to whole seconds and keeps the spectrum as given
    // (64 bins of -100 when absent). Publishes only when that differs from the current snapshot.
    void update(float peak, float reduction, double position, double duration, float rms,
                float lufs, float truePeak = -180, float correlation = 1,
                std::vector<float> dynamicEQ = std::vector<float>(16, 0.0f),
                std::optional<std::vector<float>> spectrum = std::nullopt);

signals:
    // Sent once per update that changes the snapshot, after the new snapshot is stored.
    void snapshotChanged();

private:
    Snapshot snapshot_;
};

} // namespace kovix::readouts
