// solvane demo, a quick visual tour of every aperture shape without any input file
#pragma once

#include <string>
#include <vector>

namespace vesk::cli {

// solvane demo [OUT.png]: one synthetic scene through every aperture shape,
// as one labelled contact sheet.
int demoCommand(const std::vector<std::string>& args);
std::string demoHelp();

}  // namespace vesk::cli
