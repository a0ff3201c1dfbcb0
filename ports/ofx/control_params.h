// The effect's controls as OpenFX parameters: their definitions, their values at a time, which of them are shown
#pragma once

#include <array>
#include <string>

#include "ports/common/control_table.h"
#include "ports/common/control_values.h"
#include "ports/ofx/host_suites.h"

namespace vesk::ports {

// A control's OpenFX name: `solvane render`'s option name with '_' for '-',
// so that hosts which script parameters by name can use it as an identifier.
// Hosts store parameters under these names, and choices by their labels, in
// every saved project: neither may change.
std::string ofxParamName(Control control);

// Defines every control, in the host panel's order, on one page.
void describeControls(const HostSuites& suites, OfxParamSetHandle params);

// An instance's parameters, looked up once when it is created.
struct ControlHandles {
    std::array<OfxParamHandle, kControlCount> param{};
    std::array<OfxPropertySetHandle, kControlCount> props{};
};
ControlHandles findControls(const HostSuites& suites, OfxParamSetHandle params);

// The controls' values at `time`, held to their ranges as the host stores them.
ControlValues readControls(const HostSuites& suites, const ControlHandles& controls, double time);

// Shows "Custom Samples" only for the Custom quality and greys out the shape
// channel unless the shape is the Custom Layer, as the host's panel does.
void showControlsFor(const HostSuites& suites, const ControlHandles& controls, const ControlValues& values);

}  // namespace vesk::ports
