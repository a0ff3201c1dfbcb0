// The plug-in ID the host hands out at registration, kept for the parameter UI commands that need it later
#pragma once

#include "AE_GeneralPlug.h"

namespace vesk {

// The AEGP plug-in ID the host returned at registration. Written once at
// global set-up, before any reader (the parameter UI commands) can run.
AEGP_PluginID pluginId();
void rememberPluginId(AEGP_PluginID id);

}  // namespace vesk
