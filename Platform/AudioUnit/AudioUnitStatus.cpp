/*
 * Puts the number in the message, e.g. "OS status -10868".
 */
#include "AudioUnitStatus.h"

#include <string>

namespace kovix::platform {

StatusError::StatusError(AUStatus status)
    : std::runtime_error("OS status " + std::to_string(status)), status_(status) {}

} // namespace kovix::platform
