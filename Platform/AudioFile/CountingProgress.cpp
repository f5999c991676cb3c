/*
 * Keeps a per-thread pointer to the innermost progress callback, which scopes push and pop, and
 * throttles each walk's reports to it.
 */
#include "CountingProgress.h"

#include "Cancellation.h"

#include <algorithm>
#include <utility>

namespace kovix::platform {

namespace {

thread_local const std::function<void(double)>* currentReport = nullptr;

} // namespace

CountingProgressScope::CountingProgressScope(std::function<void(double)> report) noexcept
    : report_(std::move(report)), outer_(std::exchange(currentReport, &report_)) {}

CountingProgressScope::~CountingProgressScope() {
    currentReport = outer_;
}

void CountingWalk::walked(std::int64_t bytes) {
    throwIfCancelled();
    if (bytes < nextReport_ || fileBytes_ <= 0) return;
    // The next report comes after another thousandth of the file, and at least one byte: a
    // 500-byte file gives 500 / 1000 = 0, so it steps by 1.
    nextReport_ = bytes + std::max<std::int64_t>(fileBytes_ / 1000, 1);
    if (currentReport != nullptr && *currentReport)
        (*currentReport)(share_ * std::min(1.0, double(bytes) / double(fileBytes_)));
}

} // namespace kovix::platform
