// The one place where a failure becomes the German text the user reads: the system's own
// errors keep their messages, file-system errors get German causes, documents that do not
// decode get the platform's German format message, never a library's English text.
#pragma once

#include <QString>

#include <exception>

namespace kovix::workflow {

QString errorText(const std::exception_ptr& failure);

} // namespace kovix::workflow
