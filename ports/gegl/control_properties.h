// The effect's controls as GObject properties of the GEGL operation: property definitions, enum types, reading and writing
#pragma once

#include <gegl-plugin.h>

#include "ports/common/control_values.h"

namespace vesk::ports {

// Installs one property per control, named as `solvane render`'s options,
// with the control's range, default and description; choices are enums
// whose nicks are the options' names.
void installControlProperties(GObjectClass* objectClass);

// GObject's property callbacks for an object whose values live in `values`.
void setControlProperty(ControlValues& values, guint id, const GValue* value);
void getControlProperty(const ControlValues& values, guint id, GValue* value);

// Whether `id` is one of the properties installControlProperties made.
bool isControlProperty(guint id);

}  // namespace vesk::ports
