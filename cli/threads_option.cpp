// The --threads option and its default, which takes every processor the process is given since the tool runs alone
#include "cli/threads_option.h"

#include "cli/processor_count.h"
#include "exec/executor.h"

namespace vesk::cli {

AcceptedOption threadsAcceptedOption() { return {"threads", true}; }

std::string threadsOptionHelp() {
    return "  --threads N               worker threads (default: every processor the process is given, here " +
           std::to_string(threadsFromArguments(ParsedArgs{})) + ")\n";
}

int32_t threadsFromArguments(const ParsedArgs& args) {
    if (auto n = args.get("threads")) return int32_t(parseInteger("threads", *n, 1, 1024));
    return usableProcessors();
}

void useThreads(int32_t workers) { setSharedExecutorWorkers(workers); }

}  // namespace vesk::cli
