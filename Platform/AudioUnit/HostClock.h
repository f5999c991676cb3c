// The host clock that stamps parameter gestures: nanoseconds of the monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace kovix::platform {

inline std::uint64_t hostTime() noexcept {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace kovix::platform
