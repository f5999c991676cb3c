// The main loop of the running program: Qt's event loop of the thread that creates it (the
// main thread). Single shots and repeating timers are QTimers, which also fire inside nested
// event loops; posted work is one queued invocation each, so posts from any thread keep their
// order. Create it on the main thread once the QCoreApplication exists (timers need its event
// dispatcher) and destroy it there; work still pending then never runs.
#pragma once

#include "MainLoop.h"

#include <QObject>

namespace kovix::workflow {

class QtMainLoop final : public MainLoop {
public:
    QtMainLoop();
    ~QtMainLoop() override;

    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void post(std::function<void()> work) override;
    std::shared_ptr<platform::ScheduledWork> schedule(std::chrono::nanoseconds delay,
                                                      std::function<void()> work) override;
    std::unique_ptr<RepeatingTimer> repeat(std::chrono::nanoseconds interval,
                                           std::function<void()> action) override;

private:
    QObject context_; // receives the posts and parents the timers
};

} // namespace kovix::workflow
