#include "StartupCleanup.h"

#include "AudioAsset.h"
#include "TemporaryItems.h"

#include "Cancellation.h"

#include <system_error>
#include <utility>

namespace kovix::app {

void removeLeftoversOfEndedInstances() noexcept {
    models::ProjectWorkspace::removeAbandoned();
    audio::ScratchFolder::removeAbandoned();
}

LeftoverRemoval::LeftoverRemoval(std::function<void()> removal) {
    try {
        thread_ = std::jthread([removal = std::move(removal)](std::stop_token stop) {
            const platform::CancellationScope scope(std::move(stop));
            removal();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the leftovers wait for a later start.
    }
}

} // namespace kovix::app
