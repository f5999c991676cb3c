/*
 * Holds each thread's stop token in a thread-local that scopes swap in and restore, and that
 * checks read.
 */
#include "Cancellation.h"

#include <utility>

namespace kovix::platform {

namespace {

thread_local std::stop_token current;

} // namespace

const char* Cancelled::what() const noexcept {
    return "Der Vorgang wurde abgebrochen.";
}

CancellationScope::CancellationScope(std::stop_token token) noexcept
    : outer_(std::exchange(current, std::move(token))) {}

CancellationScope::~CancellationScope() {
    current = std::move(outer_);
}

// A default-constructed token, as outside any scope, has no stop state and never reports a stop.
bool cancellationRequested() noexcept {
    return current.stop_requested();
}

void throwIfCancelled() {
    if (cancellationRequested()) throw Cancelled();
}

} // namespace kovix::platform
