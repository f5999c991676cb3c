#include "StartupCleanup.h"

#include "AudioAsset.h"
#include "TemporaryItems.h"

namespace kovix::app {

void removeLeftoversOfEndedInstances() noexcept {
    models::ProjectWorkspace::removeAbandoned();
    audio::ScratchFolder::removeAbandoned();
}

} // namespace kovix::app
