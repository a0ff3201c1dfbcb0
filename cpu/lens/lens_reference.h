// The dense gather's ground truth: every aperture pixel summed directly, in double precision
#pragma once

#include "core/pixel_view.h"
#include "cpu/lens/lens_settings.h"
#include "cpu/lens/lens_source.h"
#include "kernel/aperture_mask.h"

namespace vesk {

// Writes every pixel of `output` from plain double sums over every non-zero
// mask weight, one output pixel at a time. Slow by design: the faster
// methods are checked against it. `mixSource` is the layer Effect Mix blends
// with.
void lensReferenceFrame(const LensSource& source, const PixelView& output, const ApertureMask& mask,
                        const SanitizedSettings& settings, LensWeighting weighting, const PixelView& mixSource);

}  // namespace vesk
