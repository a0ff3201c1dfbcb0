// The effect's controls as OpenFX parameters: their definitions, their values at a time, which of them are shown
#pragma once

#include <string>

#include "ofxsImageEffect.h"
#include "ports/common/control_table.h"
#include "ports/common/control_values.h"

namespace vesk::ports {

// A control's OpenFX name: `solvane render`'s option name with '_' for '-',
// so that hosts which script parameters by name can use it as an identifier.
std::string ofxParamName(Control control);

// Defines every control, in the host panel's order, on one page.
void describeControls(OFX::ImageEffectDescriptor& descriptor);

// The controls' values at `time`, held to their ranges as the host stores them.
ControlValues readControls(OFX::ImageEffect& effect, double time);

// Shows "Custom Samples" only for the Custom quality and greys out the shape
// channel unless the shape is the Custom Layer, as the host's panel does.
void showControlsFor(OFX::ImageEffect& effect, const ControlValues& values);

}  // namespace vesk::ports
