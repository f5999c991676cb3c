#include "StartupCleanup.h"

#include "AudioAsset.h"

namespace kovix::app {

void removeLeftoversOfEndedInstances() noexcept {
    models::ProjectWorkspace::removeAbandoned();
}

} // namespace kovix::app
