// The model's job runner, included only by the command files that start jobs.
//
// The work runs on a thread of the model's own over values copied on the main thread; it must
// not touch the model. Its progress (throttled) and its outcome are handed to the main thread,
// where a guarded pointer, read only there, drops them when the model has ended.
#pragma once

#include "JobThreads.h"
#include "MasterModel.h"
#include "ProgressThrottle.h"

#include <QPointer>

#include <exception>
#include <optional>

namespace kovix::workflow {

template <class T>
void MasterModel::run(const QString& statusText, std::function<T(const JobProgress&)> work,
                      std::function<void(T)> done) {
    if (busy_) return; // one job at a time
    write(busy_, true, &MasterModel::busyChanged);
    write(progress_, 0.0, &MasterModel::progressChanged);
    setStatus(statusText);
    startJob([model = QPointer<MasterModel>(this), deliver = deliverer(), clock = files_.jobClock,
              work = std::move(work), done = std::move(done)] {
        ProgressThrottle throttle(clock);
        const JobProgress report = [&](double fraction) {
            if (!throttle.admit()) return;
            deliver([model, fraction] {
                if (model) model->write(model->progress_, fraction, &MasterModel::progressChanged);
            });
        };
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value.emplace(work(report));
        } catch (...) {
            failure = std::current_exception();
        }
        deliver([model, done, value = std::move(value), failure = std::move(failure)]() mutable {
            if (!model) return;
            model->finishJob(failure);
            if (!failure) done(std::move(*value));
        });
    });
}

} // namespace kovix::workflow
