// The Lens effect's controls as other hosts name them: the Lens parameter table's tool names, ranges, defaults and wording
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "params/lens_param_index.h"
#include "ports/common/control_table.h"

namespace vesk::ports {

// Which coordinate of the Focus Point a control is, for hosts without a
// point control: two numbers in percent of the layer's width and height.
enum class PointAxis { none, across, down };

// One Lens control as a port offers it, in the first effect's ControlInfo
// terms; every field comes from the module's Lens parameter table.
struct LensControlInfo {
    std::string_view name;         // the table's tool name (a C string too)
    std::string_view label;
    std::string_view description;  // the table's sentence (a C string too)
    ControlKind kind;
    LensParamIndex index;
    PointAxis axis = PointAxis::none;
    double min = 0.0;
    double max = 0.0;
    double dephault = 0.0;  // Choice: the 1-based popup value; Switch: 0 or 1
    double sliderMin = 0.0;
    double sliderMax = 0.0;
    std::span<const std::string> choices;
};

// Every Lens control but the layers (the source, the Depth Layer and the
// Shape Layer, which are a host's inputs) and the About control.
enum class LensControl : int32_t {
    Radius,
    Shape,
    Blades,
    Curvature,
    Aspect,
    Rotation,
    ShapeChannel,
    Gain,
    Weighting,
    Threshold,
    Softness,
    DepthChannel,
    DepthMode,
    InvertDepth,
    Focus,
    UseFocusPoint,
    FocusPointX,
    FocusPointY,
    InFocusRange,
    NearBlur,
    FarBlur,
    DepthEncoding,
    FocalLength,
    FStop,
    FocusDistance,
    SensorWidth,
    View,
    RepeatEdges,
    Mix,
    Count,
};

constexpr std::size_t kLensControlCount = static_cast<std::size_t>(LensControl::Count);

const std::array<LensControlInfo, kLensControlCount>& lensControlTable();
const LensControlInfo& lensControlInfo(LensControl control);

}  // namespace vesk::ports
