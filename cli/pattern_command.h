// solvane pattern, for inspecting an aperture's sample pattern outside the host
#pragma once

#include <string>
#include <vector>

namespace vesk::cli {

// solvane pattern [options]: the sample pattern the module builds.
int patternCommand(const std::vector<std::string>& args);
std::string patternHelp();

}  // namespace vesk::cli
