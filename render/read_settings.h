// The bridge from host parameters and frame records to the filter's settings and render context
#pragma once

#include "AE_Effect.h"
#include "core/render_context.h"
#include "core/render_settings.h"

namespace vesk {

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
