#include "PluginSignalReadout.h"

#include "DisplayPrecision.h"

#include <utility>

namespace kovix::readouts {
namespace {

// A frame counter standing still for longer than this means the host paused the audio stream.
constexpr auto kPauseAfter = std::chrono::seconds(1);

// Input peaks at or below this count as a silent input.
constexpr float kSilentInputDb = -120.0f;

} // namespace

PluginSignalReadout::PluginSignalReadout(MonotonicClock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

void PluginSignalReadout::update(std::uint64_t frames, float peak, std::int32_t status) {
    if (frames != lastFrames_) {
        lastFrames_ = frames;
        lastAdvance_ = clock_();
    }

    Snapshot candidate;
    candidate.peak = roundedToTenth(peak);
    if (status != 0) {
        candidate.text = QStringLiteral("Audio-Verbindung: Fehler ") + QString::number(status);
        candidate.error = true;
    } else if (frames == 0) {
        candidate.text = QStringLiteral("Noch keine Audioblöcke – in der DAW abspielen");
    } else if (clock_() - lastAdvance_ > kPauseAfter) {
        candidate.text = QStringLiteral("Audiofluss pausiert – in der DAW abspielen");
    } else {
        candidate.active = true;
        // The raw peak decides, so -119.96 dB counts as signal although it shows -120.0.
        candidate.text = peak > kSilentInputDb
                             ? QStringLiteral("Signal aus der DAW kommt an")
                             : QStringLiteral("Audiofluss aktiv · Eingang ist still");
    }

    if (candidate == snapshot_) return;
    snapshot_ = std::move(candidate);
    emit snapshotChanged();
}

} // namespace kovix::readouts
