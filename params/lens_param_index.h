// Where each Lens control sits in the host's parameter array; stored projects depend on this order never changing
#pragma once

#include <cstdint>

namespace vesk {

// Position of each control of the Lens effect in the host's parameter array.
// Index 0 is the input layer, supplied by the host. Group starts and ends
// take a position each, as the host counts them.
enum class LensParamIndex : int32_t {
    Input = 0,
    About = 1,
    Radius = 2,
    ApertureGroup = 3,
    Shape = 4,
    Blades = 5,
    Curvature = 6,
    AspectRatio = 7,
    Rotation = 8,
    ShapeLayer = 9,
    ShapeChannel = 10,
    ApertureGroupEnd = 11,
    HighlightGain = 12,
    HighlightWeighting = 13,
    LumaThreshold = 14,
    LumaSoftness = 15,
    DepthGroup = 16,
    DepthLayer = 17,
    DepthChannel = 18,
    DepthMode = 19,
    InvertDepth = 20,
    Focus = 21,
    UseFocusPoint = 22,
    FocusPoint = 23,
    InFocusRange = 24,
    NearBlur = 25,
    FarBlur = 26,
    CameraGroup = 27,
    DepthEncoding = 28,
    FocalLength = 29,
    FStop = 30,
    FocusDistance = 31,
    SensorWidth = 32,
    CameraGroupEnd = 33,
    DepthGroupEnd = 34,
    View = 35,
    RepeatEdges = 36,
    EffectMix = 37,
    Count = 38,
};

// The number the host knows the control by.
constexpr int32_t hostIndex(LensParamIndex index) { return static_cast<int32_t>(index); }

// Popup values arrive 1-based. Shape lists the first effect's shapes in
// their order, then the iris.
constexpr int32_t kLensShapeCustomLayer = 8;
constexpr int32_t kLensShapePolygon = 9;
constexpr int32_t kLensWeightingLuminance = 1;
constexpr int32_t kLensWeightingPerChannel = 2;
constexpr int32_t kDepthModeArtist = 1;
constexpr int32_t kDepthModeCamera = 2;
constexpr int32_t kDepthModeDirect = 3;

}  // namespace vesk
