// Depth of field in the Lens engine: the frame split by blur radius into layers, each blurred exactly at its own radius and composited front over back
#pragma once

#include <cstdint>

#include "core/pixel_view.h"
#include "core/rect.h"
#include "core/render_context.h"
#include "core/render_settings.h"
#include "cpu/gather_dispatch.h"
#include "cpu/lens/lens_settings.h"
#include "kernel/aperture_mask.h"

namespace vesk {

struct DepthOfFieldRequest {
    const RenderInputs* inputs = nullptr;
    PixelView destination;
    SanitizedSettings settings;  // its radius is the largest blur
    LensApertureSettings aperture;
    LensWeighting weighting = LensWeighting::luminance;
    LensDepthSettings depth;
    LensView view = LensView::final;
    RenderContext context;
    Rect bounds;  // the layer's pixels at the frame's resolution
    GatherLevel level = GatherLevel::Scalar;
};

struct DepthOfFieldReport {
    int32_t layerCount = 0;       // layers that held pixels
    bool depthStretched = false;  // the depth picture had another size
};

// Renders the destination with depth of field (or one of the views). Each
// layer's pixels, with the hidden part of the layer filled from its own
// visible pixels around it, are blurred with the exact aperture at the
// layer's radius and laid over the farther layers with their blurred
// coverage; a pixel between two layers' radii is shared between them by its
// radius. False when the host aborted; throws std::bad_alloc when memory
// runs out.
bool renderDepthOfField(const DepthOfFieldRequest& request, DepthOfFieldReport* report);

// The layer pixels depth of field reads for `destination`, given the mask
// at the largest radius: three times its reach (a layer's blur reads filled
// pixels up to one reach away, and a fill reads up to two reaches further),
// before the layer's bounds. A host asks for this much of the source and of
// the depth picture; a frame rendered in pieces then matches the whole.
Rect depthOfFieldReach(const Rect& destination, const ApertureMask& largest);

}  // namespace vesk
