// The filter's parameters: which controls, in what order, and how frei0r's 0..1 doubles, booleans and names map onto them
#pragma once

#include "ports/common/control_table.h"
#include "ports/common/control_values.h"

namespace vesk::ports {

// The controls a frei0r filter offers, in parameter order. A filter has one
// input, so there is no shape picture: no layer shape and no shape channel.
inline constexpr Control kFilterParams[] = {Control::Radius,   Control::Gain,    Control::Threshold, Control::Softness,
                                            Control::Quality,  Control::Samples, Control::Shape,     Control::Jitter,
                                            Control::Rotation, Control::Mix,     Control::RepeatEdges};
inline constexpr int kFilterParamCount = int(std::size(kFilterParams));

// What f0r_get_param_info reports for parameter `index` (0 <= index < kFilterParamCount).
int filterParamType(int index);
const char* filterParamName(int index);
const char* filterParamExplanation(int index);

// The host's value behind `param` (a double, a boolean as a double, or a
// char*, by the parameter's type) into `values`, and back.
void setFilterParam(ControlValues& values, int index, const void* param);
void getFilterParam(const ControlValues& values, int index, void* param);

}  // namespace vesk::ports
