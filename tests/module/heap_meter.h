// Bytes the test program holds on the heap, now and at most at once, counted by its own operator new
#pragma once

#include <cstdint>

namespace vesk::testing {

// The test program's replacement of the global operator new and delete
// counts every block it hands out (the simulated host's, and the module's
// where the module is linked in). In a program that loads the .aex, the
// module's own heap is its runtime's and is not seen here.
class HeapMeter {
public:
    int64_t outstanding() const;
    int64_t peak() const;
    // The peak starts again from what is outstanding now.
    void resetPeak();
};

HeapMeter& heapMeter();

}  // namespace vesk::testing
