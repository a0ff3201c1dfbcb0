// Ctrl-C as a host's cancel: frames in flight stop cleanly and no further frame starts
#pragma once

#include "hostsim/host.h"

namespace vesk::cli {

// While it lives, Ctrl-C (SIGINT) makes the host's abort callback say stop:
// every frame in flight ends with PF_Interrupt_CANCEL, and interrupted()
// turns true so that no further frame starts. A second Ctrl-C ends the
// process the usual way.
class InterruptScope {
public:
    explicit InterruptScope(hostsim::Host& host);
    // Without a host: Ctrl-C only turns interrupted() true, which the
    // caller's own abort check polls (the Lens engine's frames).
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

    static bool interrupted();

private:
    void (*previous_)(int) = nullptr;
};

}  // namespace vesk::cli
