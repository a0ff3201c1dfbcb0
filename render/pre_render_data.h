// What pre-render learns and hands over, through the host, to the matching smart render
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "core/render_settings.h"

namespace vesk {

// What pre-render learnt, handed to the host and back to the matching smart
// render; the host frees it through deletePreRenderData.
struct PreRenderData {
    RenderSettings settings;
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    int32_t shapeWidth = 0;
    int32_t shapeHeight = 0;
    double shapeAspect = 1.0;
    bool inputCheckedOut = false;
    bool shapeCheckedOut = false;
    int32_t inputCheckoutId = 0;
    int32_t shapeCheckoutId = 2;
    Rect inputBounds{};
};

void deletePreRenderData(void* data);

}  // namespace vesk
