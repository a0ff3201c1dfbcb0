// The Lens effect's controls as OpenFX parameters: their definitions in groups, their values at a time, which of them apply
#pragma once

#include <array>
#include <string>

#include "ports/common/lens_control_table.h"
#include "ports/common/lens_control_values.h"
#include "ports/ofx/host_suites.h"

namespace vesk::ports {

// A Lens control's OpenFX name: the ports' tool name with '_' for '-', as
// the first effect's are made. Saved projects hold these names and each
// choice by its place among the labels: neither may change.
std::string ofxLensParamName(LensControl control);

// The groups the panel puts the controls in, as the module's panel does:
// Aperture, Depth, and Camera inside Depth.
enum class LensGroup : int32_t { Aperture, Depth, Camera, Count };
constexpr std::size_t kLensGroupCount = std::size_t(LensGroup::Count);
const char* ofxLensGroupName(LensGroup group);

// Defines every control, in the module's panel order, in its group, on one page.
void describeLensControls(const HostSuites& suites, OfxParamSetHandle params);

// An instance's parameters and groups, looked up once when it is created.
struct LensControlHandles {
    std::array<OfxParamHandle, kLensControlCount> param{};
    std::array<OfxPropertySetHandle, kLensControlCount> props{};
    std::array<OfxPropertySetHandle, kLensGroupCount> groups{};
};
LensControlHandles findLensControls(const HostSuites& suites, OfxParamSetHandle params);

// The controls' values at `time`, held to their ranges as the host stores them.
LensControlValues readLensControls(const HostSuites& suites, const LensControlHandles& controls, double time);

// Greys and hides the controls that do not apply to these values by the
// module's own rules (lensUiState): Blades and Curvature only for the
// Polygon, the Camera group only in Camera mode, and so on. The Shape Layer
// the module greys is the Shape clip here, which a host shows as an input.
void showLensControlsFor(const HostSuites& suites, const LensControlHandles& controls,
                         const LensControlValues& values);

// True when a change of this parameter can change what applies.
bool ruleControl(const std::string& paramName);

}  // namespace vesk::ports
