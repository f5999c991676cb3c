#pragma once

namespace kovix::dsp {

// The instruction sets the engine's hot loops are compiled for, narrowest first. Every wider
// path computes exactly what the portable one does, lane by lane, so the output never depends
// on the processor.
enum class VectorPath { portable, avx2, avx512 };

// The widest path this processor runs, chosen once. KOVIX_VECTOR_PATH ("portable", "avx2" or
// "avx512") narrows it, so tests can render every path on one machine; a path the processor
// lacks falls back to the widest one it has.
VectorPath vectorPath() noexcept;

} // namespace kovix::dsp
