// Where the aperture's radius units land in pixels: Sampling Rotation, then the aspect ratio, then the two radii
#pragma once

#include "kernel/aperture_geometry.h"

namespace vesk {

// The linear map from radius units to pixel offsets (x right, y down).
struct ApertureMap {
    double xx = 1.0;  // pixel x per unit x
    double xy = 0.0;  // pixel x per unit y
    double yx = 0.0;
    double yy = 1.0;

    AperturePoint apply(AperturePoint p) const { return {xx * p.x + xy * p.y, yx * p.x + yy * p.y}; }
    // Pixels per radius unit of the map's area.
    double determinant() const { return xx * yy - xy * yx; }
    // The most any length grows: what a tolerance in pixels is in radius
    // units.
    double largestStretch() const;
};

// The shape turns as the first effect's pattern does (the same quarter turns,
// clockwise on screen for a positive angle), then the aspect ratio squeezes
// it along the frame's axes as an anamorphic lens does, whatever the
// rotation: an aspect above 1 keeps the width and shortens the height by the
// ratio, below 1 keeps the height and narrows the width. The longer axis
// thus still spans the radius, as the Custom Layer's longer side does, and
// the opening never reaches beyond the first effect's margin. Last, x
// scales by radiusX and y by radiusY, which carry the downsampling and the
// pixel aspect.
ApertureMap apertureMap(float rotationDegrees, float aspect, float radiusX, float radiusY);

}  // namespace vesk
