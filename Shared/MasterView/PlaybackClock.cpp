/*
 * Shows the preview clock as a label. The constructor subscribes to the readout's snapshotChanged
 * and draws once. Each refresh either shows the starting text or formats the snapshot's position
 * and duration through clock().
 */
#include "PlaybackClock.h"

#include "Look.h"
#include "PlaybackReadout.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kovix::view {
namespace {

QString twoDigits(std::int64_t value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

PlaybackClock::PlaybackClock(const readouts::PlaybackReadout& readout, bool starting, QWidget* parent)
    : QLabel(parent), readout_(readout), starting_(starting) {
    setFont(clockFont());
    setTextColour(*this, secondaryText());
    connect(&readout_, &readouts::PlaybackReadout::snapshotChanged, this, &PlaybackClock::refresh);
    refresh();
}

void PlaybackClock::setStarting(bool starting) {
    starting_ = starting;
    refresh();
}

QString PlaybackClock::clock(double seconds) {
    // Casting a double at or above 2^63 to int64 is undefined behaviour, so such values, +inf
    // among them, are pinned to the largest int64 before any cast.
    constexpr double kBeyondInt64 = 9223372036854775808.0; // 2^63
    std::int64_t whole = 0;
    if (seconds >= kBeyondInt64)
        whole = std::numeric_limits<std::int64_t>::max();
    else if (seconds > 0) // NaN fails this too
        whole = static_cast<std::int64_t>(seconds);
    // For example, 125.9 truncates to 125; 125 / 60 = 2 and 125 % 60 = 5, giving "02:05".
    return twoDigits(whole / 60) + u':' + twoDigits(whole % 60);
}

void PlaybackClock::refresh() {
    if (starting_) {
        setText(QStringLiteral("Startet …"));
        return;
    }
    const readouts::PlaybackReadout::Snapshot& snapshot = readout_.snapshot();
    setText(clock(snapshot.position) + QStringLiteral(" / ") + clock(snapshot.duration));
}

} // namespace kovix::view
