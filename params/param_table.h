// One row per control as plain data, keyed by the control's position, so the set-up, the tools and the tests read the same definitions
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "AE_Effect.h"
#include "core/param_index.h"

namespace vesk {

// One control as the host learns it at parameter set-up, with the names the
// command-line tools give it.
struct ParamRow {
    std::string_view name;
    PF_ParamType type = PF_Param_LAYER;
    int32_t diskId = 0;
    int32_t uiFlags = 0;
    int16_t uiWidth = 0;
    int16_t uiHeight = 0;
    int32_t flags = 0;
    // Float sliders.
    float validMin = 0, validMax = 0, sliderMin = 0, sliderMax = 0, dephault = 0;
    int16_t precision = 0;
    bool percent = false;
    // Popups: choices separated by '|'; popup, checkbox and angle default.
    std::string_view choices;
    int32_t intDefault = 0;
    // The option of `solvane` (and of the other hosts' plug-ins) that sets
    // the control; empty for controls no tool sets. A popup's choices, in
    // the popup's order, as the tools spell them.
    std::string_view cliName;
    std::string_view cliChoices;
    // What the control does, in one sentence: the one wording the user
    // guide, `solvane info` and the other hosts' plug-ins all show. A whole
    // literal, so also a C string.
    std::string_view description;
};

constexpr std::size_t kParamCount = std::size_t(ParamIndex::Count);

// Row i is the control at position i. Row 0, the input layer, is the host's
// own: it has no definition and is not registered.
const std::array<ParamRow, kParamCount>& paramTable();
const ParamRow& paramRow(ParamIndex index);
// The rows the effect registers at parameter set-up, in the host's order.
inline std::span<const ParamRow> registeredParams() { return std::span<const ParamRow>(paramTable()).subspan(1); }

// The entries of a '|'-separated list (a popup's choices, or the tools'
// names for them), in order.
std::vector<std::string_view> choiceList(std::string_view choices);

// The host keeps an angle as 16.16 fixed point in a signed 32-bit word, which
// bounds the degrees a tool can pass it.
constexpr double kAngleMinDegrees = -32768.0;
constexpr double kAngleMaxDegrees = 32767.0;

// The host definition record of one row: every byte not given is zero.
PF_ParamDef makeParamDef(const ParamRow& entry);

}  // namespace vesk
