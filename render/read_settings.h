// The bridge from host parameters and frame records to the filter's settings and render context
#pragma once

#include "AE_Effect.h"
#include "core/param_index.h"
#include "core/render_context.h"
#include "core/render_settings.h"

namespace vesk {

// Where a frame's control values come from, in the units the host stores:
// slider values as the user sees them (percent, pixels), popups 1-based, a
// checkbox 0 or 1, an angle in 16.16 fixed-point degrees.
class ControlSource {
public:
    virtual ~ControlSource() = default;
    virtual double slider(ParamIndex index) const = 0;
    virtual int32_t integer(ParamIndex index) const = 0;
};

// The filter's settings from stored control values: the one conversion every
// host of the filter goes through. Reads each control at most once, in a
// fixed order, and the sample count and the shape channel only when the
// quality and the shape use them.
RenderSettings settingsFrom(const ControlSource& read);

// The frame's parameters, from the host's array when there is one, otherwise
// checked out one at a time.
RenderSettings readSettings(const PF_InData* in_data, PF_ParamDef* const* params);

// The host's frame environment; the allocator and input bounds are filled by
// the render commands.
RenderContext makeRenderContext(const PF_InData* in_data);

// A host ratio as a double; a zero denominator means 1.
double hostRatio(const PF_RationalScale& ratio);

int32_t sampleCountForQuality(int32_t qualityPopup, double customSamples);

}  // namespace vesk
