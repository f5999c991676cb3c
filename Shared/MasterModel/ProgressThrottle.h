// Lets a background job's progress through at most once per 0.1 s: the first report always,
// then a report only when more than 0.1 s have passed since the last one let through. Reports
// in between are dropped, not queued. One throttle belongs to one job's thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace kovix::workflow {

class ProgressThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit ProgressThrottle(Clock clock) : clock_(std::move(clock)) {}

    bool admit() {
        using namespace std::chrono_literals;
        const auto now = clock_();
        if (last_ && now - *last_ <= 100ms) return false;
        last_ = clock_(); // a fresh reading, as the next interval starts now
        return true;
    }

private:
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

} // namespace kovix::workflow
