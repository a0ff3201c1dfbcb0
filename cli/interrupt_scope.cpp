// Ctrl-C wired to the host's abort callback through lock-free state a signal handler may touch
#include "cli/interrupt_scope.h"

#include <atomic>
#include <csignal>

namespace vesk::cli {
namespace {

// Touched from the signal handler: lock-free atomics only.
std::atomic<hostsim::Host*> interruptedHost{nullptr};
std::atomic<bool> interruptSeen{false};

void onInterrupt(int) {
    interruptSeen.store(true);
    if (hostsim::Host* host = interruptedHost.load()) host->requestAbort(true);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

InterruptScope::InterruptScope(hostsim::Host& host) {
    interruptSeen.store(false);
    interruptedHost.store(&host);
    previous_ = std::signal(SIGINT, onInterrupt);
}

InterruptScope::InterruptScope() {
    interruptSeen.store(false);
    interruptedHost.store(nullptr);
    previous_ = std::signal(SIGINT, onInterrupt);
}

InterruptScope::~InterruptScope() {
    std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
    interruptedHost.store(nullptr);
}

bool InterruptScope::interrupted() { return interruptSeen.load(); }

}  // namespace vesk::cli
