// The Lens effect's controls as GObject properties of the GEGL operation vesk:solvane-lens: definitions, reading and writing
#pragma once

#include <gegl-plugin.h>

#include "ports/common/lens_control_values.h"

namespace vesk::ports {

// One property per Lens control, named by the Lens table's tool names, with
// the control's range, default and sentence; choices are enums of their own
// ("VeskSolvaneLensShape", ...), since the Lens shapes are not the first
// effect's.
void installLensControlProperties(GObjectClass* objectClass);

void setLensControlProperty(LensControlValues& values, guint id, const GValue* value);
void getLensControlProperty(const LensControlValues& values, guint id, GValue* value);
bool isLensControlProperty(guint id);

}  // namespace vesk::ports
