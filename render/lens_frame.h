// The Lens effect's render driver: one output buffer from host-free inputs, beside the first effect's renderFrame
#pragma once

#include <cstdint>
#include <optional>

#include "core/pixel_view.h"
#include "core/rect.h"
#include "core/render_context.h"
#include "cpu/lens/lens_gather.h"
#include "cpu/lens/lens_settings.h"

namespace vesk {

// How a Lens frame was computed, for the command-line renderer and the
// benchmarks; hosts pass none.
struct LensReport {
    LensMethod method = LensMethod::direct;
    int32_t maskWidth = 0;   // the aperture mask's grid
    int32_t maskHeight = 0;
    int32_t fieldCount = 0;  // the per-pixel fields correlated with the mask
    int32_t transformWidth = 0;  // the FFT's grid, when the method is fft
    int32_t transformHeight = 0;
    Rect sourceRegion{};     // the layer pixels read (empty when none)
    uint64_t peakBytes = 0;  // the frame's largest working memory at one time
    // Depth of field: the layers that held pixels (0 without depth of
    // field), and whether the depth picture was stretched to the layer.
    int32_t depthLayers = 0;
    bool depthStretched = false;
};

// Renders one output buffer with the dense gather: every pixel of the
// aperture, weighted by the mask. True when the destination was fully written
// (or there was nothing to write), false when the host aborted. `method`
// forces a method (tests and benchmarks); otherwise the cost model picks.
// Throws std::bad_alloc when memory runs out and std::length_error for an
// aperture beyond the mask's limit; nothing is held after either.
bool renderLensFrame(const RenderInputs& inputs, const PixelView& destination, const LensSettings& settings,
                     const RenderContext& context, LensReport* report, std::optional<LensMethod> method = {});

}  // namespace vesk
