// What ended instances of the application left behind in the temporary folder: the copies of
// the projects they had open and the work folders of exports and stem sums that ran when they
// were killed (a clean end removes its own).
#pragma once

namespace kovix::app {

// Removes those folders, and only those: the ones no live process holds. Called by the launch
// that becomes the instance while it holds the launch lock, so no other launch starts meanwhile.
void removeLeftoversOfEndedInstances() noexcept;

} // namespace kovix::app
