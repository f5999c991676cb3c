// The session in the plug-in state the host restored, as the model may adopt it.
#pragma once

#include "Session.h"
#include "StateDictionary.h"

#include <optional>

namespace kovix::workflow {

// Decoded and validated; nothing when the bytes are no valid session document.
std::optional<models::Session> storedSession(const platform::StateBytes& bytes);

} // namespace kovix::workflow
