/*
 * Runs posted work and timers on Qt's event loop through one private QObject, `context_`. `post`
 * queues each functor as an invocation on that object. `schedule` and `repeat` create QTimers that
 * are children of it. The handles they return reach their timer through a QPointer, so a handle
 * that outlives its timer finds null and does nothing. A single shot deletes its own timer when it
 * fires. Destroying the loop destroys `context_` and, with it, every timer still parented to it.
 */
#include "QtMainLoop.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace kovix::workflow {

namespace {

// QTimer counts whole milliseconds: round up, so work never runs early.
std::chrono::milliseconds timerInterval(std::chrono::nanoseconds duration) {
    // The max clamps negative durations to zero. For example, 1.2 ms becomes 2 ms, 3 ms stays 3
    // ms, and −5 ns becomes 0 ms.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(duration),
                    std::chrono::milliseconds(0));
}

// This handle has no destructor of its own. Dropping the shared_ptr therefore leaves the work
// scheduled; only cancel() stops it.
class SingleShot final : public platform::ScheduledWork {
public:
    explicit SingleShot(QTimer* timer) : timer_(timer) {}
    // Once the timer has fired and deleted itself, the QPointer is null and cancel does nothing.
    // Otherwise stop() keeps the timeout from arriving before the deferred delete happens.
    void cancel() override {
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

private:
    QPointer<QTimer> timer_;
};

// The timer's life is tied to this handle: it keeps firing until the handle is destroyed.
class QtRepeatingTimer final : public RepeatingTimer {
public:
    explicit QtRepeatingTimer(QTimer* timer) : timer_(timer) {}
    // deleteLater, not delete: the handle may be destroyed from inside the timer's own action.
    ~QtRepeatingTimer() override {
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

private:
    QPointer<QTimer> timer_;
};

} // namespace

QtMainLoop::QtMainLoop() = default;
QtMainLoop::~QtMainLoop() = default;

void QtMainLoop::post(std::function<void()> work) {
    // The queued connection defers the call to `context_`'s thread even when post is called on
    // that thread. The work therefore never runs inside the caller.
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

std::shared_ptr<platform::ScheduledWork> QtMainLoop::schedule(std::chrono::nanoseconds delay,
                                                              std::function<void()> work) {
    // With `context_` as parent, a timer that never fires is still deleted when the loop is.
    auto* timer = new QTimer(&context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The timer itself is the connection's context, so the connection dies with it. deleteLater
    // only marks it for deletion, which leaves the lambda and `work` alive while work() runs.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
        timer->deleteLater();
        work();
    });
    timer->start(timerInterval(delay));
    return std::make_shared<SingleShot>(timer);
}

std::unique_ptr<RepeatingTimer> QtMainLoop::repeat(std::chrono::nanoseconds interval,
                                                   std::function<void()> action) {
    auto* timer = new QTimer(&context_);
    timer->setTimerType(Qt::PreciseTimer);
    // The timer is not single shot, so `action` runs every interval until the QtRepeatingTimer is
    // destroyed.
    QObject::connect(timer, &QTimer::timeout, timer, std::move(action));
    timer->start(timerInterval(interval));
    return std::make_unique<QtRepeatingTimer>(timer);
}

} // namespace kovix::workflow
