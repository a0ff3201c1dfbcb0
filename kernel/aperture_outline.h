// The aperture regions' outlines as closed polylines, within a stated distance of the true curves
#pragma once

#include <vector>

#include "kernel/aperture_geometry.h"

namespace vesk {

// One closed polyline (the last point joins the first). Every vertex lies on
// the region's outline; a hole's area is taken away from the region.
struct ApertureContour {
    std::vector<AperturePoint> points;
    bool hole = false;
};

// The outline of a built-in shape's or the iris's region (Custom Layer: the
// Circle), in radius units before rotation. Every chord strays from the
// curve it replaces by at most `tolerance`, so the polygon's area misses the
// region's by less than tolerance times the outline's length. Contours
// never overlap: the region is their union less the holes.
std::vector<ApertureContour> apertureOutline(const LensApertureSettings& sanitized, double tolerance);

}  // namespace vesk
