// Cancelling long file work from the thread that started it.
//
// The owner of a piece of work keeps a std::stop_source; the thread doing the work runs it
// inside a CancellationScope over the source's token, and the work's long loops (decoding,
// counting, reading, rendering, copying) call throwIfCancelled() between blocks. Once stop is
// requested, the next check throws Cancelled and the work unwinds through its own clean-up:
// temporary items are removed and a destination not yet replaced stays as it was. A check costs
// one atomic load; outside any scope nothing is ever cancelled.
//
// The token lives in the thread, not in every signature, so a loop several layers down (a
// reader counting frames while a file opens) reaches a check without each layer passing it on.
#pragma once

#include <exception>
#include <stop_token>

namespace kovix::platform {

// What a cancelled piece of work throws; deliberately no DomainError, so no handler that
// renames or reports file errors takes it for one.
class Cancelled final : public std::exception {
public:
    const char* what() const noexcept override;
};

// Makes `token` the current thread's cancellation while it lives; the one before comes back at
// its end.
class CancellationScope {
public:
    explicit CancellationScope(std::stop_token token) noexcept;
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    std::stop_token outer_;
};

// Whether the current thread's work has been asked to stop.
bool cancellationRequested() noexcept;

// Throws Cancelled when the current thread's work has been asked to stop.
void throwIfCancelled();

} // namespace kovix::platform
