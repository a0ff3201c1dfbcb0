// The --threads option and its default, which takes every processor since the tool runs alone
#include "cli/threads_option.h"

#include <thread>

#include "exec/executor.h"

namespace vesk::cli {

OptionSpec threadsOptionSpec() { return {"threads", true}; }

std::string threadsOptionHelp() {
    return "  --threads N               worker threads (default: every processor, here " +
           std::to_string(threadsFromArguments(ParsedArgs{})) + ")\n";
}

int32_t threadsFromArguments(const ParsedArgs& args) {
    if (auto n = args.get("threads")) return int32_t(parseInteger("threads", *n, 1, 1024));
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? int32_t(hardware) : 1;
}

void useThreads(int32_t workers) { setSharedExecutorWorkers(workers); }

}  // namespace vesk::cli
