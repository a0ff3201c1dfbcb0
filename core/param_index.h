// Where each control sits in the host's parameter array; stored projects depend on this order never changing
#pragma once

#include <cstdint>

namespace vesk {

// Position of each control in the host's parameter array. Index 0 is the
// input layer, supplied by the host. The order is what stored projects and
// every reader of a value rely on.
enum class ParamIndex : int32_t {
    Input = 0,
    About = 1,
    Quality = 2,
    CustomSamples = 3,
    Processing = 4,
    RepeatEdges = 5,
    Radius = 6,
    HighlightGain = 7,
    LumaThreshold = 8,
    LumaSoftness = 9,
    Shape = 10,
    ShapeLayer = 11,
    ShapeChannel = 12,
    SamplingJitter = 13,
    SamplingRotation = 14,
    EffectMix = 15,
    Count = 16,
};

// The number the host knows the control by.
constexpr int32_t hostIndex(ParamIndex index) { return static_cast<int32_t>(index); }

// Popup values arrive 1-based.
constexpr int32_t kQualityCustom = 5;
constexpr int32_t kProcessingCpu = 2;
constexpr int32_t kShapeChannelAlpha = 2;

}  // namespace vesk
