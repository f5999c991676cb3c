#pragma once

namespace kovix::dsp {

// The instruction sets the engine's hot loops are compiled for, narrowest first. Every wider
// path computes exactly what the portable one does, lane by lane, so the output never depends
// on the processor.
enum class VectorPath { portable, avx2, avx512 };

// The widest path this processor runs, chosen at the first call. KOVIX_VECTOR_PATH ("portable",
// "avx2" or "avx512") narrows it, so tests can render every path on one machine; a path the
// processor lacks falls back to the widest one it has, and any other value runs the widest one
// after saying so once on stderr. The first call may take a lock: the objects whose loops
// depend on the path make it when they are built, never on the audio thread.
VectorPath vectorPath() noexcept;

} // namespace kovix::dsp
