// The bridge from the Lens effect's host parameters to the Lens engine's settings
#pragma once

#include <cstdint>

#include "AE_Effect.h"
#include "cpu/lens/lens_settings.h"
#include "params/lens_param_index.h"

namespace vesk {

// Where a Lens frame's control values come from, in the units the host
// stores: sliders as the user sees them (percent, pixels, millimetres),
// popups 1-based, a checkbox 0 or 1, an angle in 16.16 degrees, a point's
// coordinates in 16.16 layer pixels.
class LensControlSource {
public:
    virtual ~LensControlSource() = default;
    virtual double slider(LensParamIndex index) const = 0;
    virtual int32_t integer(LensParamIndex index) const = 0;
    virtual PF_Fixed pointX(LensParamIndex index) const = 0;
    virtual PF_Fixed pointY(LensParamIndex index) const = 0;
};

// The Lens engine's settings from stored control values: the one conversion
// every host of the Lens effect goes through. Reads each control at most
// once, in a fixed order: Blades and Curvature only for the Polygon, Shape
// Channel only for Custom Layer, the depth controls only with a depth layer
// (`depthLayer`, which also switches depth of field on), the Camera controls
// only in Camera mode, the Focus Point only when it is used. The first
// effect's Shape stands for the aperture's reach (Custom Layer, or the
// Circle for every outline).
LensSettings lensSettingsFrom(const LensControlSource& read, bool depthLayer);

// The frame's Lens controls, from the host's array when there is one,
// otherwise checked out one at a time.
LensSettings readLensSettings(const PF_InData* in_data, PF_ParamDef* const* params, bool depthLayer);

}  // namespace vesk
