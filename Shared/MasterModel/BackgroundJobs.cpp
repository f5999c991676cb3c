#include "BackgroundJobs.h"

#include "ErrorText.h"

namespace kovix::workflow {

void MasterModel::finishJob(const std::exception_ptr& failure) {
    write(busy_, false, &MasterModel::busyChanged);
    write(progress_, 1.0, &MasterModel::progressChanged);
    if (!failure) return;
    setError(errorText(failure));
    setStatus(QStringLiteral("Vorgang konnte nicht abgeschlossen werden."));
}

} // namespace kovix::workflow
