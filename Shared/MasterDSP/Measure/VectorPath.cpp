#include "VectorPath.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kovix::dsp {

namespace {

VectorPath widestSupported() noexcept {
#if defined(__x86_64__)
    // Not an ifunc: its resolver would run before the sanitizers' runtimes are ready.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq"))
        return VectorPath::avx512;
    if (__builtin_cpu_supports("avx2")) return VectorPath::avx2;
#endif
    return VectorPath::portable;
}

VectorPath requested() noexcept {
    const char* name = std::getenv("KOVIX_VECTOR_PATH");
    if (name == nullptr) return VectorPath::avx512;
    if (std::strcmp(name, "portable") == 0) return VectorPath::portable;
    if (std::strcmp(name, "avx2") == 0) return VectorPath::avx2;
    if (std::strcmp(name, "avx512") == 0) return VectorPath::avx512;
    // A misspelt name would otherwise quietly run the widest path: a run meant for one path
    // would test another.
    std::fprintf(stderr,
                 "KOVIX_VECTOR_PATH=\"%s\" is none of portable, avx2, avx512: running the widest "
                 "path this processor has\n",
                 name);
    return VectorPath::avx512;
}

} // namespace

VectorPath vectorPath() noexcept {
    static const VectorPath chosen = [] {
        const VectorPath widest = widestSupported();
        const VectorPath wanted = requested();
        return wanted < widest ? wanted : widest;
    }();
    return chosen;
}

} // namespace kovix::dsp
