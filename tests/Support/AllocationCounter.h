#pragma once

// Counts the allocations made while a piece of code runs, to prove that real-time paths allocate
// nothing and that a creation which runs out of memory leaves nothing behind. Linking
// AllocationCounter.cpp replaces the test program's global allocation functions with counting
// ones, armed only around the code under test, which can also make the n-th operator new fail.

#include <cstddef>

namespace kovix::test {

struct AllocationCount {
    int allocations;        // every allocation call, C and C++ (the C ones only in plain builds)
    int newCalls;           // operator new only
    int liveNews;           // operator new blocks not yet deleted
    std::size_t largestNew; // bytes of the largest operator new
};

// Clears and arms the counters; the failingNew-th operator new then throws (0 = none).
void armAllocationCounter(int failingNew);
AllocationCount disarmAllocationCounter();

// Runs body with the counters armed; the failingNew-th operator new throws.
template <class Body>
AllocationCount countAllocations(Body&& body, int failingNew = 0) {
    armAllocationCounter(failingNew);
    try {
        body();
    } catch (...) {
        disarmAllocationCounter();
        throw;
    }
    return disarmAllocationCounter();
}

} // namespace kovix::test
