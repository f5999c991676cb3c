// What the application's preview makes audible, the workflow model's published `playing`.
#pragma once

namespace kovix::workflow {

// `paused` keeps the choice of master or original in the model's auditionMaster.
enum class PreviewState { stopped, master, original, paused };

} // namespace kovix::workflow
