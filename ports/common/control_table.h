// The effect's controls as other hosts name them: the command-line renderer's option names, ranges and defaults
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/param_index.h"

namespace vesk::ports {

enum class ControlKind { Number, Whole, Angle, Choice, Switch };

// One control as a port offers it. Names, descriptions, ranges and defaults
// come from the module's own parameter table, so a port cannot drift from the
// effect nor word a control differently from the guide.
struct ControlInfo {
    std::string_view name;  // as `solvane render` spells the option (a whole literal, so also a C string)
    std::string_view label;
    std::string_view description;  // a whole literal, so also a C string
    ControlKind kind;
    ParamIndex index;
    double min = 0.0;
    double max = 0.0;
    double dephault = 0.0;   // Choice: the 1-based popup value; Switch: 0 or 1
    double sliderMin = 0.0;  // the everyday part of the range, as the host's slider shows it
    double sliderMax = 0.0;
    std::span<const std::string> choices;  // Choice: the option's names, in popup order
};

enum class Control : int32_t {
    Radius,
    Gain,
    Threshold,
    Softness,
    Quality,
    Samples,
    Shape,
    ShapeChannel,
    Jitter,
    Rotation,
    Mix,
    RepeatEdges,
    Count,
};

constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::Count);

const std::array<ControlInfo, kControlCount>& controlTable();
const ControlInfo& controlInfo(Control control);

// The 1-based choice called `name` (exact, lower case), 0 when none is.
int32_t choiceByName(const ControlInfo& info, std::string_view name);

}  // namespace vesk::ports
