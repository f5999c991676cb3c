// Flush-to-zero and denormals-are-zero for the lifetime of a scope, restoring the caller's mode.
// The engine's kernel block, the offline render loops and the audio output's callback set it:
// gain envelopes and smoothers decay into denormals in silence, which costs a hundred times the
// time of a normal number on most processors. Header only, below the engine and the platform
// layer alike.
#pragma once

#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kovix::platform {

class DenormalsOff {
public:
#if defined(__x86_64__) || defined(__SSE__)
    DenormalsOff() noexcept : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | 0x8040u);
    } // FTZ | DAZ
    ~DenormalsOff() {
        _mm_setcsr(saved_);
    }

private:
    unsigned saved_;
#elif defined(__aarch64__)
    DenormalsOff() noexcept {
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
        // FPCR bit 24 (FZ) flushes denormal inputs and results of both precisions.
        const unsigned long flushing = saved_ | (1ul << 24);
        __asm__ __volatile__("msr fpcr, %0" : : "r"(flushing));
    }
    ~DenormalsOff() {
        __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
    }

private:
    unsigned long saved_;
#endif
public:
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;
};

} // namespace kovix::platform
