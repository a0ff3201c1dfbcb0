// How many bytes of handle memory the simulated host has lent, now and at most at once
#pragma once

#include <cstdint>

namespace vesk::hostsim {

// Counts the bytes behind every live handle of the handle suite, across all
// hosts of the process, and the most that were live at once since the last
// resetPeak(): what the host's memory manager would see a frame hold.
class HandleMeter {
public:
    void lent(int64_t bytes);
    void returned(int64_t bytes);
    int64_t outstanding() const;
    int64_t peak() const;
    // The peak starts again from what is outstanding now.
    void resetPeak();
};

HandleMeter& handleMeter();

}  // namespace vesk::hostsim
