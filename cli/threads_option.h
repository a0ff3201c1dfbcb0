// How many workers the tool gives the module's pool, unlike a host which keeps half for itself
#pragma once

#include <cstdint>
#include <string>

#include "cli/options.h"

namespace vesk::cli {

// "--threads N": how many worker threads render the effect's passes. Inside a
// host the module leaves half the processors to the host; the tool is the
// only thing running, so by default it takes every processor.
AcceptedOption threadsAcceptedOption();
// The option's help line.
std::string threadsOptionHelp();
// The worker count the arguments ask for: --threads (1 to 1024, else a
// UsageError), or the processors the process is given: its affinity mask
// held to its cgroup's CPU quota, as on a farm node or in a container.
int32_t threadsFromArguments(const ParsedArgs& args);
// Makes the module's worker pool start that many workers when it is built;
// call it before the first frame.
void useThreads(int32_t workers);

}  // namespace vesk::cli
