#pragma once

// A 64-bit FNV-1a hash over the exact bits of a kernel's output and of every meter it publishes,
// read after each block: any change to the arithmetic of the chain, however small, changes it.

#include <cstdint>
#include <cstring>

#include "Kernel.h"

namespace kovix::test {

// The recorded hashes are those of x86-64, on every vector path, optimised or sanitized (the
// engine is compiled without fused multiply-adds). Other targets are not held to them: their C
// library may round exp, pow and log differently.
#if defined(__x86_64__)
inline constexpr bool kRecordedHashesApply = true;
#else
inline constexpr bool kRecordedHashesApply = false;
#endif

class OutputHash {
public:
    template <class T>
    void add(const T* values, size_t count) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(values);
        for (size_t i = 0; i < count * sizeof(T); ++i) {
            hash_ ^= bytes[i];
            hash_ *= 0x100000001b3u;
        }
    }
    template <class T>
    void add(T value) {
        add(&value, 1);
    }

    // One processed block of n frames and the meters after it.
    void addBlock(const float* left, const float* right, uint32_t n, const dsp::Kernel& kernel) {
        add(left, n);
        add(right, n);
        for (float meter :
             {kernel.inputPeakDb(), kernel.truePeakDb(), kernel.correlation(), kernel.outputRmsDb(),
              kernel.outputLufs(), kernel.reductionDb(), kernel.outputPeakDb()})
            add(meter);
        for (uint32_t b = 0; b < dsp::Kernel::kBands; ++b) add(kernel.dynamicReductionDb(b));
        float spectrum[64];
        kernel.copySpectrum(spectrum);
        add(spectrum, 64);
        const KMAnalysis analysis = kernel.analysis();
        for (double field : {analysis.rms, analysis.peak, analysis.low, analysis.high,
                             analysis.crest, analysis.seconds, analysis.lufs})
            add(field);
    }

    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325u;
};

} // namespace kovix::test
