// solvane lens: pictures and sequences through the Lens engine, in linear light
#pragma once

#include <string>
#include <vector>

namespace vesk::cli {

// solvane lens IN OUT [options]: exit status 0, or throws the error to report.
int lensCommand(const std::vector<std::string>& args);
std::string lensHelp();

}  // namespace vesk::cli
