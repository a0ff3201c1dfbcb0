// solvane info, for seeing what a host would learn from the module without a host
#pragma once

#include <string>
#include <vector>

namespace vesk::cli {

// solvane info: what the host learns at scan time, global set-up and
// parameter set-up, asked of the module through the simulated host.
int infoCommand(const std::vector<std::string>& args);
std::string infoHelp();

}  // namespace vesk::cli
