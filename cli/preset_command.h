// solvane preset, for capturing a set of controls to reuse with render --preset
#pragma once

#include <string>
#include <vector>

namespace vesk::cli {

// solvane preset [OUT.json] [control options]: writes the controls as a preset.
int presetCommand(const std::vector<std::string>& args);
std::string presetHelp();

}  // namespace vesk::cli
