// solvane render, the tool's main job: the effect applied to files outside the host
#pragma once

#include <string>
#include <vector>

namespace vesk::cli {

// solvane render IN OUT [options]: exit status 0, or throws the error to report.
int renderCommand(const std::vector<std::string>& args);
std::string renderHelp();

}  // namespace vesk::cli
