// The Lens effect as the GEGL operation vesk:solvane-lens, registered by the plug-in beside vesk:solvane
#pragma once

#include <gegl-plugin.h>

namespace vesk::ports {

// Registers the operation's type with the plug-in's module.
void registerSolvaneLensOp(GTypeModule* module);

}  // namespace vesk::ports
