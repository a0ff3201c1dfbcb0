// Which Lens controls are greyed or hidden, recomputed from the current values whenever the host asks
#pragma once

#include <array>
#include <cstdint>

#include "AE_Effect.h"
#include "params/lens_param_index.h"

namespace vesk {

// The Lens controls whose state follows others, with whether each applies.
// Greyed when they do not: Blades and Curvature (only the Polygon iris has
// blades), Shape Layer and Shape Channel (only for Custom Layer), Invert
// Depth (Camera mode reads distances), Focus (Artist mode, and only while
// the Focus Point does not set it), Use Focus Point and Focus Point (not in
// Direct mode, where no focus is chosen; the point only while it is used),
// In-Focus Range, Near Blur and Far Blur (Artist mode). Hidden when they do
// not: the Camera group and its controls (Camera mode).
struct LensUiRule {
    LensParamIndex index;
    bool applies;
};
struct LensUiState {
    std::array<LensUiRule, 11> greyed;
    std::array<LensUiRule, 6> hidden;
};

// From the popups' 1-based values and the checkbox.
LensUiState lensUiState(int32_t shapePopup, int32_t depthModePopup, bool useFocusPoint);

// Applies lensUiState to the host: every greyed control's definition with
// only its disabled bit set or cleared, then every hidden control's stream
// flag. Recomputes all of them from the current values on every call.
PF_Err updateLensParamUi(const PF_InData* in_data, PF_ParamDef* const* params);

}  // namespace vesk
