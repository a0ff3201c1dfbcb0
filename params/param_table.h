// One row per control as plain data, so the set-up and the tests read the same definitions
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "AE_Effect.h"

namespace vesk {

// One control as the host learns it at parameter set-up.
struct ParamSpec {
    std::string_view name;
    PF_ParamType type;
    int32_t diskId;
    int32_t uiFlags;
    int16_t uiWidth;
    int16_t uiHeight;
    int32_t flags;
    // Float sliders.
    float validMin, validMax, sliderMin, sliderMax, dephault;
    int16_t precision;
    bool percent;
    // Popups: choices separated by '|'; popup, checkbox and angle default.
    std::string_view choices;
    int32_t intDefault;
};

// The fifteen controls in registration order (indices 1..15).
const std::array<ParamSpec, 15>& paramTable();

// The host definition record of one row: every byte not given is zero.
PF_ParamDef makeParamDef(const ParamSpec& entry);

}  // namespace vesk
