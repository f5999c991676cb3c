/*
 * Starts a job on the model's job threads and ends it through finishJob, which clears the busy
 * flag, fills the progress bar and turns a failure into the user's error text and status.
 */
#include "BackgroundJobs.h"

#include "ErrorText.h"

#include "DomainError.h"

#include <string>
#include <system_error>

namespace kovix::workflow {

void MasterModel::startJob(std::function<void()> job) {
    try {
        jobs_->start(std::move(job));
    } catch (const std::system_error&) { // no thread to be had: too many, or no memory for one
        // When no thread can start, the job ends at once through the same path as a failed job, so
        // busy is cleared and the German message shows.
        finishJob(std::make_exception_ptr(platform::DomainError(
            "KOVIXMaster.Jobs", 1,
            "Der Vorgang konnte nicht gestartet werden: Das System stellt gerade keinen weiteren "
            "Thread bereit. Bitte andere Programme schließen und es erneut versuchen.")));
    }
}

void MasterModel::finishJob(const std::exception_ptr& failure) {
    write(busy_, false, &MasterModel::busyChanged);
    write(progress_, 1.0, &MasterModel::progressChanged);
    if (!failure) return;
    setError(errorText(failure));
    setStatus(QStringLiteral("Vorgang konnte nicht abgeschlossen werden."));
}

} // namespace kovix::workflow
