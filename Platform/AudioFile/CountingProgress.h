// How far opening a file has counted its audio.
//
// Some streams tell their length only to a walk over the whole file (an MP3 without a frame
// count, raw ADTS AAC), so opening hours of them takes seconds. A caller that shows progress
// opens the file inside a CountingProgressScope and hears, on the opening thread between blocks
// of that walk, the share of the file's bytes walked (0…1). Outside any scope nothing is
// reported. Like the cancellation (Cancellation.h) it lives in the thread, so the readers reach
// it without every layer passing it on.
#pragma once

#include <cstdint>
#include <functional>

namespace kovix::platform {

// Makes `report` the current thread's counting progress while it lives; the one before comes
// back at its end.
class CountingProgressScope {
public:
    explicit CountingProgressScope(std::function<void(double fraction)> report) noexcept;
    ~CountingProgressScope();
    CountingProgressScope(const CountingProgressScope&) = delete;
    CountingProgressScope& operator=(const CountingProgressScope&) = delete;

private:
    std::function<void(double)> report_;
    const std::function<void(double)>* outer_;
};

// A reader's walk over a file of `fileBytes` bytes, which costs `share` of the work of opening
// and reading it once: between blocks it checks for cancellation first, then reports, at most
// once per thousandth of the file.
class CountingWalk {
public:
    CountingWalk(std::int64_t fileBytes, double share) noexcept
        : fileBytes_(fileBytes), share_(share) {}

    // Throws Cancelled when the thread's work has been asked to stop.
    void walked(std::int64_t bytes);

private:
    std::int64_t fileBytes_;
    double share_;
    std::int64_t nextReport_ = 0;
};

} // namespace kovix::platform
