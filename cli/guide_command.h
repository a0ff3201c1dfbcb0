// solvane guide, the pictures of the user guide: one strip of renders per control
#pragma once

#include <string>
#include <vector>

namespace vesk::cli {

// solvane guide OUTDIR: the demo scene through the effect across each
// control's range, one labelled strip (PNG) per control, written into OUTDIR.
int guideCommand(const std::vector<std::string>& args);
std::string guideHelp();

}  // namespace vesk::cli
