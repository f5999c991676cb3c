// A source of monotonic time points. Readouts that measure elapsed time take one, so tests can
// drive time by hand; wall-clock time would jump with clock adjustments.
#pragma once

#include <chrono>
#include <functional>

namespace kovix::readouts {

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

inline MonotonicClock systemMonotonicClock() {
    return [] { return std::chrono::steady_clock::now(); };
}

} // namespace kovix::readouts
