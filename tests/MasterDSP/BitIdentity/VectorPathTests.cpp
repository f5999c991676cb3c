// The bit-identity tests run once per vector path, each run asking for its path with
// KOVIX_VECTOR_PATH. These tests hold the runs to what they ask: the path named is the path that
// runs, and a name that is none of them says so instead of quietly testing the widest path again.

#include "VectorPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace kovix::dsp {
namespace {

struct NamedPath {
    const char* name;
    VectorPath path;
};
constexpr NamedPath kPaths[] = {
    {"portable", VectorPath::portable}, {"avx2", VectorPath::avx2}, {"avx512", VectorPath::avx512}};

const char* nameOf(VectorPath path) {
    for (const NamedPath& named : kPaths)
        if (named.path == path) return named.name;
    return "?";
}

// The widest path this processor has, found here apart from the engine's own choice.
VectorPath widestOnThisProcessor() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq"))
        return VectorPath::avx512;
    if (__builtin_cpu_supports("avx2")) return VectorPath::avx2;
#endif
    return VectorPath::portable;
}

TEST(VectorPath, IsTheOneAsked) {
    const char* asked = std::getenv("KOVIX_VECTOR_PATH");
    if (asked == nullptr) {
        EXPECT_STREQ(nameOf(vectorPath()), nameOf(widestOnThisProcessor()));
        return;
    }
    const auto named = std::find_if(std::begin(kPaths), std::end(kPaths), [&](const NamedPath& p) {
        return std::strcmp(p.name, asked) == 0;
    });
    ASSERT_TRUE(named != std::end(kPaths)) << "KOVIX_VECTOR_PATH=" << asked << " names no path";
    if (named->path > widestOnThisProcessor())
        GTEST_SKIP() << "this processor has no " << asked << " path: this run repeats the "
                     << nameOf(widestOnThisProcessor()) << " path";
    EXPECT_STREQ(nameOf(vectorPath()), asked);
}

// The path is chosen once per process, at its first use, so each name is tried in a process of
// its own: the thread-safe death-test style starts this program afresh for each statement. Its
// standard error must hold exactly one line, naming the value.
TEST(VectorPathDeathTest, AnUnknownNameSaysSoOnceAndRunsTheWidestPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"AVX2", "avx-2", "avx512f", ""}) {
        EXPECT_EXIT(
            {
                setenv("KOVIX_VECTOR_PATH", name, 1);
                const bool widest = vectorPath() == widestOnThisProcessor();
                vectorPath();
                std::exit(widest ? 0 : 1);
            },
            testing::ExitedWithCode(0), "^KOVIX_VECTOR_PATH=\"" + std::string(name) + "\"[^\n]*\n$")
            << "KOVIX_VECTOR_PATH=" << name;
    }
}

} // namespace
} // namespace kovix::dsp
